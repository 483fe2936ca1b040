/*
 * Registers the five shared cluster subcommands on a command group for one family. The template
 * body lives only in this file, so it is explicitly instantiated below for the three families that
 * use it.
 */
#include "internal/command/cluster/family.h"

#include "internal/command/cluster/commands.h"
#include "internal/command/cluster/kinds.h"

namespace orvo::command::clustercmd {

template <class Kind>
void AddClusterCommands(cli::Command& group) {
  group.AddCommand(NewMaintenanceCommand<Kind>());
  group.AddCommand(NewRefreshCommand<Kind>());
  group.AddCommand(NewSetCapacityCommand<Kind>());
  group.AddCommand(NewSetTagsCommand<Kind>());
  group.AddCommand(NewTunnelCommand<Kind>());
}

// A family missing from this list would fail to link when a caller uses AddClusterCommands with
// it.
template void AddClusterCommands<DatabaseCluster>(cli::Command&);
template void AddClusterCommands<CacheCluster>(cli::Command&);
template void AddClusterCommands<OpensearchCluster>(cli::Command&);

}  // namespace orvo::command::clustercmd
