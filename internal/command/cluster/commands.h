// The commands every cluster family has, one template each over the traits of kinds.h; each is
// made for DatabaseCluster, CacheCluster and OpensearchCluster.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::clustercmd {

template <class Kind>
std::unique_ptr<cli::Command> NewMaintenanceCommand();
template <class Kind>
std::unique_ptr<cli::Command> NewRefreshCommand();
template <class Kind>
std::unique_ptr<cli::Command> NewSetCapacityCommand();
template <class Kind>
std::unique_ptr<cli::Command> NewSetTagsCommand();
template <class Kind>
std::unique_ptr<cli::Command> NewTunnelCommand();

}  // namespace orvo::command::clustercmd
