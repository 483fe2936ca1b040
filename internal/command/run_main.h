// What a program's main does with a command tree: run it, and turn a failure into the one
// "Error: ..." line and exit status 1.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "internal/cli/command.h"

namespace orvo::command {

// Executes `args` on `root` as Execute does and returns the exit status: 0, or 1 when the
// command failed, after flushing `out` (so that what it printed comes first) and writing
// "Error: <text>\n" to `err`.
int RunMain(cli::Command& root, const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err);

}  // namespace orvo::command
