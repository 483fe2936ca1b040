// The subcommands of `mail`, each in the file of its verb; mail.cc attaches them.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::mailcmd {

std::unique_ptr<cli::Command> NewCreateConfigCommand();
std::unique_ptr<cli::Command> NewDeleteConfigCommand();
std::unique_ptr<cli::Command> NewGetConfigCommand();
std::unique_ptr<cli::Command> NewListConfigsCommand();

}  // namespace orvo::command::mailcmd
