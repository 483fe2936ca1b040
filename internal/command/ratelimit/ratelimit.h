// The `rate-limit` command group.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::ratelimitcmd {

std::unique_ptr<cli::Command> NewCommand();

}  // namespace orvo::command::ratelimitcmd
