// The subcommands of `backup`, each in the file of its verb; backup.cc attaches them.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::backupcmd {

std::unique_ptr<cli::Command> NewCreateCommand();
std::unique_ptr<cli::Command> NewRestoreCommand();

}  // namespace orvo::command::backupcmd
