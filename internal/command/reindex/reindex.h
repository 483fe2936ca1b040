// The `reindex` command.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::reindexcmd {

std::unique_ptr<cli::Command> NewCommand();

}  // namespace orvo::command::reindexcmd
