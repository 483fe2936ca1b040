// The `backup` command group.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::backup {

std::unique_ptr<cli::Command> NewCommand();

}  // namespace orvo::command::backup
