// The `instance` command group.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::instancecmd {

std::unique_ptr<cli::Command> NewCommand();

}  // namespace orvo::command::instancecmd
