// The local end of a shell's tunnel or web interface.
#pragma once

#include <string>

#include "internal/cli/command.h"

namespace orvo::command::localshell {

// `fixed`, or a free local port with the flag "random-port". Throws "get free port: ...".
std::string LocalPort(cli::Context& ctx, const char* fixed);

}  // namespace orvo::command::localshell
