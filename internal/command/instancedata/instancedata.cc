/*
 * Builds the `instance-data` command group with its long help and attaches `list`, made by
 * NewListCommand, as its only subcommand.
 */
#include "internal/command/instancedata/instancedata.h"

#include "internal/command/instancedata/commands.h"

namespace orvo::command::instancedatacmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("instance-data", "Instance data related commands");
  command->SetLong("Query and inspect instance data records stored on outposts.");
  command->SetSubcommands([](cli::Command& children) { children.AddCommand(NewListCommand()); });
  return command;
}

}  // namespace orvo::command::instancedatacmd
