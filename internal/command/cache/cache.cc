/*
 * Builds the `cache` command group, attaching the shared cluster commands for CacheCluster, then
 * analyze and redis-cli, in the callback passed to SetSubcommands.
 */
#include "internal/command/cache/cache.h"

#include "internal/command/cache/commands.h"
#include "internal/command/cluster/family.h"

namespace orvo::command::cachecmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("cache", "Manage cache clusters");
  command->SetLong(
      "Manage Redis cache clusters: open tunnels, adjust capacity, configure maintenance windows, "
      "and set tags.");
  command->SetSubcommands([](cli::Command& children) {
    clustercmd::AddClusterCommands<clustercmd::CacheCluster>(children);
    children.AddCommand(NewAnalyzeCommand());
    children.AddCommand(NewRedisCliCommand());
  });
  return command;
}

}  // namespace orvo::command::cachecmd
