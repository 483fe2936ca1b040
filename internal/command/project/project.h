// The `project` command group.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::projectcmd {

std::unique_ptr<cli::Command> NewCommand();

}  // namespace orvo::command::projectcmd
