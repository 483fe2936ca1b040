/*
 * Assembles the `version` command group by attaching one freshly built subcommand from each
 * version factory. None of the group's own behaviour lives here; each subcommand brings its own
 * flags and handler.
 */
#include "internal/command/version/version.h"

#include "internal/command/version/commands.h"

namespace orvo::command::versioncmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("version", "Manage Corvana versions");
  command->SetLong(
      "Manage Corvana versions: register new versions, control infrastructure lifecycle, scale "
      "resources, and track test results.");
  command->SetSubcommands([](cli::Command& children) {
    // There are fifteen factories, and children are added in the order listed here. Each call to
    // make() builds a new Command.
    for (auto make : {NewArchiveCommand, NewCreateCommand, NewGetDefaultVersionCommand,
                      NewImageReadyCommand, NewInfoCommand, NewInfraDestroyedCommand,
                      NewInfraReadyCommand, NewListCommand, NewScaleCommand, NewSetChangelogCommand,
                      NewSetDefaultVersionCommand, NewSetEnvVarsCommand, NewSetOutpostStatusCommand,
                      NewSetTestResultCommand, NewStartCommand}) {
      children.AddCommand(make());
    }
  });
  return command;
}

}  // namespace orvo::command::versioncmd
