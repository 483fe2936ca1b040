/*
 * Turns a command context into a lookup that returns a text flag's value and whether the user set
 * it, and refuses flags that hold no text.
 */
#include "internal/command/kit/prompt_flags.h"

#include "internal/error.h"

namespace orvo::command::kit {

ui::FlagLookup PromptFlags(const cli::Context& ctx) {
  return [&ctx](const std::string& name) {
    const cli::Flag& flag = ctx.GetFlag(name);
    if (flag.kind() != cli::FlagKind::kString) throw Error("flag " + name + " holds no text");
    return ui::TextFlag{.value = flag.String(), .given = flag.changed()};
  };
}

}  // namespace orvo::command::kit
