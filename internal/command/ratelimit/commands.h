// The subcommands of `rate-limit`, each in the file of its verb; ratelimit.cc attaches them.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::ratelimitcmd {

std::unique_ptr<cli::Command> NewCreateCommand();
std::unique_ptr<cli::Command> NewDeleteCommand();
std::unique_ptr<cli::Command> NewExportCommand();
std::unique_ptr<cli::Command> NewImportCommand();
std::unique_ptr<cli::Command> NewListCommand();
std::unique_ptr<cli::Command> NewShowCommand();

}  // namespace orvo::command::ratelimitcmd
