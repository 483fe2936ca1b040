// The `self-update` command.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command {

std::unique_ptr<cli::Command> NewSelfUpdateCommand();

}  // namespace orvo::command
