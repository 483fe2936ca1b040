// The subcommands of `auth`, each in the file of its verb; auth.cc attaches them.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::authcmd {

std::unique_ptr<cli::Command> NewLoginCommand();
std::unique_ptr<cli::Command> NewLogoutCommand();
std::unique_ptr<cli::Command> NewStatusCommand();

}  // namespace orvo::command::authcmd
