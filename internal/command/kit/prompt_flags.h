// The bridge from a command's own flags to the flag prompts of internal/ui/prompts.h:
//
//   std::string name = ui::InputFlag(kit::PromptFlags(ctx), "instance-name", "Instance Name", "");
//   std::string plan = ui::SelectOneFlag(kit::PromptFlags(ctx), "plan-type", kPlans, "Select
//   plan");
#pragma once

#include <string>
#include <vector>

#include "internal/cli/command.h"
#include "internal/ui/prompts.h"

namespace orvo::command::kit {

// Reads the text flags of `ctx`'s command (its own, then persistent ones up the chain): the value
// given, or the default with `given` false. Throws orvo::Error "flag accessed but not defined:
// <name>" for a name the command does not have, and "flag <name> holds no text" for a flag that
// holds no text. `ctx` must outlive the lookup.
ui::FlagLookup PromptFlags(const cli::Context& ctx);

// The tags a tag prompt starts with ticked: those of the flag "tags" when it holds any, else
// `current`, the resource's own (a repeated string field, or any range of strings).
template <class Tags>
std::vector<std::string> PreselectedTags(const cli::Context& ctx, const Tags& current) {
  std::vector<std::string> tags = ctx.GetStringList("tags");
  if (tags.empty()) tags.assign(current.begin(), current.end());
  return tags;
}

}  // namespace orvo::command::kit
