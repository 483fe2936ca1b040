// The `rollout` command group.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::rolloutcmd {

std::unique_ptr<cli::Command> NewCommand();

}  // namespace orvo::command::rolloutcmd
