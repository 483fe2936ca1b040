// The `instance-data` command group.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::instancedatacmd {

std::unique_ptr<cli::Command> NewCommand();

}  // namespace orvo::command::instancedatacmd
