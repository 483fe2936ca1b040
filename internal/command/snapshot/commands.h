// The subcommands of `snapshot`, each in the file of its verb; snapshot.cc attaches them.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::snapshotcmd {

std::unique_ptr<cli::Command> NewCreateCommand();
std::unique_ptr<cli::Command> NewDeleteCommand();
std::unique_ptr<cli::Command> NewListCommand();
std::unique_ptr<cli::Command> NewSetNameCommand();

}  // namespace orvo::command::snapshotcmd
