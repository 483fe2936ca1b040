/*
 * Builds the opensearch command group; its subcommands come from the shared cluster command set,
 * instantiated for the OpenSearch cluster family.
 */
#include "internal/command/opensearch/opensearch.h"

#include "internal/command/cluster/family.h"

namespace orvo::command::opensearchcmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("opensearch", "Manage OpenSearch clusters");
  command->SetLong(
      "Manage OpenSearch clusters: adjust capacity, configure maintenance windows, refresh "
      "indices, and set tags.");
  command->SetSubcommands([](cli::Command& children) {
    clustercmd::AddClusterCommands<clustercmd::OpensearchCluster>(children);
  });
  return command;
}

}  // namespace orvo::command::opensearchcmd
