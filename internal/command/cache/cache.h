// The `cache` command group.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::cachecmd {

std::unique_ptr<cli::Command> NewCommand();

}  // namespace orvo::command::cachecmd
