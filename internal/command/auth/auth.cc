/*
 * Builds the `auth` command with a long description, and registers login, logout and status as its
 * subcommands through the SetSubcommands callback.
 */
#include "internal/command/auth/auth.h"

#include "internal/command/auth/commands.h"

namespace orvo::command::authcmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("auth", "Authentication related commands");
  command->SetLong(
      "Manage authentication: log in via browser-based OAuth flow, check status, and clear "
      "stored credentials.");
  command->SetSubcommands([](cli::Command& children) {
    children.AddCommand(NewLoginCommand());
    children.AddCommand(NewLogoutCommand());
    children.AddCommand(NewStatusCommand());
  });
  return command;
}

}  // namespace orvo::command::authcmd
