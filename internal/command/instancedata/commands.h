// The subcommands of `instance-data`, each in the file of its verb; instancedata.cc attaches
// them.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::instancedatacmd {

std::unique_ptr<cli::Command> NewListCommand();

}  // namespace orvo::command::instancedatacmd
