// The `snapshot` command group.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::snapshotcmd {

std::unique_ptr<cli::Command> NewCommand();

}  // namespace orvo::command::snapshotcmd
