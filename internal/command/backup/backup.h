// The `backup` command group.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::backupcmd {

std::unique_ptr<cli::Command> NewCommand();

}  // namespace orvo::command::backupcmd
