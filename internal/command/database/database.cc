/*
 * Builds the `database` command group, whose subcommands are the shared cluster commands
 * registered for DatabaseCluster. Any change to the shared cluster templates therefore changes
 * this group as well.
 */
#include "internal/command/database/database.h"

#include "internal/command/cluster/family.h"

namespace orvo::command::databasecmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("database", "Manage MySQL database clusters");
  command->SetLong(
      "Manage MySQL database instances: open tunnels, adjust capacity, configure maintenance "
      "windows, and set tags.");
  command->SetSubcommands([](cli::Command& children) {
    clustercmd::AddClusterCommands<clustercmd::DatabaseCluster>(children);
  });
  return command;
}

}  // namespace orvo::command::databasecmd
