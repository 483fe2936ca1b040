// The `opensearch` command group.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::opensearchcmd {

std::unique_ptr<cli::Command> NewCommand();

}  // namespace orvo::command::opensearchcmd
