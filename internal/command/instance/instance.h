// The `instance` command group.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::instance {

std::unique_ptr<cli::Command> NewCommand();

}  // namespace orvo::command::instance
