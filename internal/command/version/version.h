// The `version` command group.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::versioncmd {

std::unique_ptr<cli::Command> NewCommand();

}  // namespace orvo::command::versioncmd
