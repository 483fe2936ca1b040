// The root command `orvo`: global flags and their registry bindings, the command groups, the
// version line and the logger hook.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "internal/cli/command.h"

namespace orvo::command {

// The whole command tree, with the global flags bound to the process-wide registry.
std::unique_ptr<cli::Command> NewRootCommand();

// Runs the command line `args` (without the program name) on `root` with a fresh Config in the
// context; throws the error of the command that ran. The connections the command made are closed
// before it returns. `root` must live for the process, since the registry's flag bindings refer
// to it.
void Execute(cli::Command& root, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err);

}  // namespace orvo::command
