// The prompts' view of a command's flags (prompts.h FlagLookup).
#pragma once

#include "internal/cli/command.h"
#include "internal/ui/prompts.h"

namespace orvo::ui {

// Reads the text flags of `ctx`'s command (its own and the inherited persistent ones). A name
// that is no text flag there throws "flag accessed but not defined: <name>". `ctx` must outlive
// the lookup.
FlagLookup CommandFlags(const cli::Context& ctx);

}  // namespace orvo::ui
