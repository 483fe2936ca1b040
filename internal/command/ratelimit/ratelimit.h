// The `rate-limit` command group.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::ratelimit {

std::unique_ptr<cli::Command> NewCommand();

}  // namespace orvo::command::ratelimit
