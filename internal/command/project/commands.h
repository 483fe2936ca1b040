// The subcommands of `project`, each in the file of its verb; project.cc attaches them.
#pragma once

#include <memory>

#include "internal/cli/command.h"
#include "internal/command/project/deploy_entry.h"

namespace orvo::command::projectcmd {

std::unique_ptr<cli::Command> NewBuildCommand();
std::unique_ptr<cli::Command> NewLintCommand();
// `wait` bounds the stability wait of container services; tests shorten it.
std::unique_ptr<cli::Command> NewDeployCommand(StableWait wait = {});
std::unique_ptr<cli::Command> NewRunCommand();

}  // namespace orvo::command::projectcmd
