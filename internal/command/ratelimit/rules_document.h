// The rules document that `export` writes and `import` reads: a JSON array of rules in the
// protocol-buffer JSON form of RateLimitRule.
#pragma once

#include <string_view>
#include <vector>

#include "internal/command/ratelimit/rules.h"

namespace orvo::command::ratelimitcmd {

// The rules of `text`, in document order. Each element is read strictly: a member the rule
// lacks, a value of the wrong type or a bad time fails it. Throws orvo::Error
// "failed unmarshal input: %v" (no JSON array), "no rules found in input" (an empty array or
// null) or "failed unmarshal rule: %v".
std::vector<cp::RateLimitRule> DecodeRules(std::string_view text);

}  // namespace orvo::command::ratelimitcmd
