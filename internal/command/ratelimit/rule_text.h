// How the rule tables show the parts of a rule.
#pragma once

#include <string>

#include "internal/command/ratelimit/rules.h"

namespace orvo::command::ratelimitcmd {

// "<method> <path>".
std::string Route(const cp::RateLimitRule& rule);
// The identifiers joined by ", ".
std::string JoinedIdentifiers(const cp::RateLimitRule& rule);

}  // namespace orvo::command::ratelimitcmd
