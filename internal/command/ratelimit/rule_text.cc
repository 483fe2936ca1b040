/*
 * Builds the text of a rule's route and of its identifier list for the rule tables.
 */
#include "internal/command/ratelimit/rule_text.h"

namespace orvo::command::ratelimitcmd {

std::string Route(const cp::RateLimitRule& rule) { return rule.method() + " " + rule.path(); }

std::string JoinedIdentifiers(const cp::RateLimitRule& rule) {
  std::string joined;
  for (const std::string& identifier : rule.identifiers()) {
    // The separator goes only between items, so no identifiers give "".
    if (!joined.empty()) joined += ", ";
    joined += identifier;
  }
  return joined;
}

}  // namespace orvo::command::ratelimitcmd
