/*
 * Builds the `backup` command with a long description, and registers the create and restore
 * subcommands on it through the SetSubcommands callback.
 */
#include "internal/command/backup/backup.h"

#include "internal/command/backup/commands.h"

namespace orvo::command::backupcmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("backup", "Manage instance backups");
  command->SetLong(
      "Create and restore instance backups. Backups capture the full state of an instance "
      "including its database.");
  command->SetSubcommands([](cli::Command& children) {
    children.AddCommand(NewCreateCommand());
    children.AddCommand(NewRestoreCommand());
  });
  return command;
}

}  // namespace orvo::command::backupcmd
