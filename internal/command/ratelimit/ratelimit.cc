/*
 * Builds the `rate-limit` command group with its long help text. The create, delete, export,
 * import, list and show subcommands are attached through SetSubcommands; each one is built by its
 * own factory.
 */
#include "internal/command/ratelimit/ratelimit.h"

#include "internal/command/ratelimit/commands.h"

namespace orvo::command::ratelimitcmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command =
      std::make_unique<cli::Command>("rate-limit", "Manage rate-limit rules for HTTP requests");
  command->SetLong(
      "Manage rate-limit rules: create, delete, list, import, and export rules that control HTTP "
      "request rates.");
  command->SetSubcommands([](cli::Command& children) {
    children.AddCommand(NewCreateCommand());
    children.AddCommand(NewDeleteCommand());
    children.AddCommand(NewExportCommand());
    children.AddCommand(NewImportCommand());
    children.AddCommand(NewListCommand());
    children.AddCommand(NewShowCommand());
  });
  return command;
}

}  // namespace orvo::command::ratelimitcmd
