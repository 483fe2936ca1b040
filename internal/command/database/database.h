// The `database` command group.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::databasecmd {

std::unique_ptr<cli::Command> NewCommand();

}  // namespace orvo::command::databasecmd
