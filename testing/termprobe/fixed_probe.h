// A terminal probe (internal/ui/term/probe.h) that answers from fixed values, so that a test
// decides which descriptors are terminals and which variables are set, whatever runs it.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "internal/ui/term/probe.h"

namespace orvo::testing_support {

// Environment variables from `env` only (the rest unset), `is_terminal` for each descriptor,
// and no terminal size.
ui::term::Probe FixedProbe(std::map<std::string, std::string> env,
                           std::function<bool(int fd)> is_terminal);

}  // namespace orvo::testing_support
