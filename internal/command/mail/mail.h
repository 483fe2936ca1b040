// The `mail` command group.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::mailcmd {

std::unique_ptr<cli::Command> NewCommand();

}  // namespace orvo::command::mailcmd
