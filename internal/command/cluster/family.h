// Adds the commands every cluster family shares to its group.
#pragma once

#include "internal/cli/command.h"

namespace orvo::command::clustercmd {

struct DatabaseCluster;
struct CacheCluster;
struct OpensearchCluster;

template <class Kind>
void AddClusterCommands(cli::Command& group);

}  // namespace orvo::command::clustercmd
