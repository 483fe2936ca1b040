/*
 * Adapts a parsed command context to FlagLookup, returning a string flag's value and whether it
 * was set, and throwing for any flag that is not of string kind.
 */
#include "internal/ui/command_flags.h"

#include "internal/error.h"

namespace orvo::ui {

FlagLookup CommandFlags(const cli::Context& ctx) {
  return [&ctx](const std::string& name) {
    const cli::Flag& flag = ctx.GetFlag(name);
    if (flag.kind() != cli::FlagKind::kString) {
      throw Error("flag accessed but not defined: " + name);
    }
    return TextFlag{.value = flag.String(), .given = flag.changed()};
  };
}

}  // namespace orvo::ui
