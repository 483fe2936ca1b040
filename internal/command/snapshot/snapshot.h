// The `snapshot` command group.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::snapshot {

std::unique_ptr<cli::Command> NewCommand();

}  // namespace orvo::command::snapshot
