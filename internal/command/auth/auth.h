// The `auth` command group.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::authcmd {

std::unique_ptr<cli::Command> NewCommand();

}  // namespace orvo::command::authcmd
