// The `reindex` command.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command {

std::unique_ptr<cli::Command> NewReindexCommand();

}  // namespace orvo::command
