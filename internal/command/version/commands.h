// The subcommands of `version`, each in the file of its verb; version.cc attaches them.
#pragma once

#include <memory>
#include <string>

#include "internal/cli/command.h"

namespace orvo::command::versioncmd {

// A text flag with an empty default that the parser requires on the command line.
inline void RequiredString(cli::FlagSet& flags, const std::string& name, const std::string& usage) {
  flags.String(name, "", "", usage);
  flags.MarkRequired(name);
}

std::unique_ptr<cli::Command> NewArchiveCommand();
std::unique_ptr<cli::Command> NewCreateCommand();
std::unique_ptr<cli::Command> NewGetDefaultVersionCommand();
std::unique_ptr<cli::Command> NewImageReadyCommand();
std::unique_ptr<cli::Command> NewInfoCommand();
std::unique_ptr<cli::Command> NewInfraDestroyedCommand();
std::unique_ptr<cli::Command> NewInfraReadyCommand();
std::unique_ptr<cli::Command> NewListCommand();
std::unique_ptr<cli::Command> NewScaleCommand();
std::unique_ptr<cli::Command> NewSetChangelogCommand();
std::unique_ptr<cli::Command> NewSetDefaultVersionCommand();
std::unique_ptr<cli::Command> NewSetEnvVarsCommand();
std::unique_ptr<cli::Command> NewSetOutpostStatusCommand();
std::unique_ptr<cli::Command> NewSetTestResultCommand();
std::unique_ptr<cli::Command> NewStartCommand();

}  // namespace orvo::command::versioncmd
