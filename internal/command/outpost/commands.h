// The subcommands of `outpost`, each in the file of its verb; outpost.cc attaches them.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::outpostcmd {

std::unique_ptr<cli::Command> NewCreateCommand();
std::unique_ptr<cli::Command> NewListCommand();

}  // namespace orvo::command::outpostcmd
