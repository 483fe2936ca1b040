// The `outpost` command group.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::outpostcmd {

std::unique_ptr<cli::Command> NewCommand();

}  // namespace orvo::command::outpostcmd
