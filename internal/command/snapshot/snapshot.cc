/*
 * Builds the `snapshot` command group with its long help text and attaches the create, delete,
 * list and set-name subcommands, each made by its own factory.
 */
#include "internal/command/snapshot/snapshot.h"

#include "internal/command/snapshot/commands.h"

namespace orvo::command::snapshotcmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("snapshot", "Snapshot management commands");
  command->SetLong(
      "Manage instance snapshots: create, list, rename, and delete snapshots for instance "
      "cloning and recovery.");
  command->SetSubcommands([](cli::Command& children) {
    children.AddCommand(NewCreateCommand());
    children.AddCommand(NewDeleteCommand());
    children.AddCommand(NewListCommand());
    children.AddCommand(NewSetNameCommand());
  });
  return command;
}

}  // namespace orvo::command::snapshotcmd
