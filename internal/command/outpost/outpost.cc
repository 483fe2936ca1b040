/*
 * Builds the outpost command group: create and list are attached as its children in that order,
 * under a long description naming both.
 */
#include "internal/command/outpost/outpost.h"

#include "internal/command/outpost/commands.h"

namespace orvo::command::outpostcmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("outpost", "Manage outposts");
  command->SetLong(
      "Manage outposts: list available outposts and create new ones for regional infrastructure "
      "deployments.");
  command->SetSubcommands([](cli::Command& children) {
    children.AddCommand(NewCreateCommand());
    children.AddCommand(NewListCommand());
  });
  return command;
}

}  // namespace orvo::command::outpostcmd
