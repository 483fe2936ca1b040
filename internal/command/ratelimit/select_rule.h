// The choice of a rule when `delete` or `show` is given no id.
#pragma once

#include <string>

#include "internal/command/ratelimit/rules.h"

namespace orvo::command::ratelimitcmd {

// Offers every rule of the control plane ("<id> - <method> <path>") under `title` and returns
// the chosen id; a failing listing offers none. Throws orvo::Error "failed to select rule: %w".
std::string SelectRule(RuleService& rules, const std::string& title);

// The `rule-id` flag, or the rule chosen under `title` when it is empty.
std::string RuleIdOrSelect(const std::string& flag, RuleService& rules, const std::string& title);

}  // namespace orvo::command::ratelimitcmd
