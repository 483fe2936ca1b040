// The subcommands of `instance`, each in the file of its verb; instance.cc attaches them.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::instancecmd {

// Each factory returns a new command that the caller owns. NewCreateCommand, NewDeleteCommand,
// NewConnectDomainCommand and NewAdminerCommand each register their flags, accept arbitrary
// positional arguments and bind a run function before returning.
std::unique_ptr<cli::Command> NewCreateCommand();
std::unique_ptr<cli::Command> NewInfoCommand();
std::unique_ptr<cli::Command> NewDeleteCommand();
std::unique_ptr<cli::Command> NewGetIdByNameCommand();
std::unique_ptr<cli::Command> NewMigrateCommand();
std::unique_ptr<cli::Command> NewResetCommand();
std::unique_ptr<cli::Command> NewRestoreCommand();
std::unique_ptr<cli::Command> NewRunCommandCommand();
std::unique_ptr<cli::Command> NewSetEnvVarsCommand();
std::unique_ptr<cli::Command> NewSetTagsCommand();
std::unique_ptr<cli::Command> NewConnectDomainCommand();
std::unique_ptr<cli::Command> NewDisconnectDomainCommand();
std::unique_ptr<cli::Command> NewRedirectDomainCommand();
std::unique_ptr<cli::Command> NewMySQLShellCommand();
std::unique_ptr<cli::Command> NewAdminerCommand();

}  // namespace orvo::command::instancecmd
