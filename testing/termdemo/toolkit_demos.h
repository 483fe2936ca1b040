// The demos of the spinner and of forms with several fields on one screen; each returns what
// termdemo prints as its answer.
#pragma once

#include <string>
#include <vector>

#include "internal/command/ratelimit/rule_form.h"

namespace orvo::testing {

// Spins with `title` while the action waits for the file named by TERMDEMO_RELEASE to appear
// (no wait without it) or for Ctrl+C, which it reports as "action: interrupted" on standard
// output. Then it returns "created", or with `mode` "fail" throws "boom".
std::string SpinnerDemo(const std::string& title, const std::string& mode);

// Two counts under "Scaling Version", the current counts as placeholders: the web and the
// worker answers.
std::vector<std::string> ScaleDemo(const std::string& current_web,
                                   const std::string& current_worker);

// The six fields of a rate-limit rule on one screen: the name, method, path, limit and stage
// answers, then the chosen identifiers.
std::vector<std::string> RuleDemo(const command::ratelimitcmd::RuleFlags& flags);

}  // namespace orvo::testing
