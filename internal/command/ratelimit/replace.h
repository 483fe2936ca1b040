// Replacing a rule whose id exists already, without ever losing it.
#pragma once

#include <functional>
#include <string>

#include "internal/command/ratelimit/rules.h"

namespace orvo::command::ratelimitcmd {

enum class ReplaceStep { kRead, kDelete, kCreate };

// How a command words the failure of one step, given the cause's text.
using ReplaceWording = std::function<std::string(ReplaceStep step, const std::string& cause)>;

// Replaces the rule `request.id()` by the rule `request` describes. The existing rule is read
// before it is deleted, and when the new rule cannot be created after the deletion, the old one
// is created again. Throws orvo::Error worded by `word` for the step that failed, keeping the
// cause; after a failed creation the text goes on to say that the existing rule was restored,
// or, when restoring failed too, that it is lost, followed by the lost rule as a document that
// `import` takes.
void ReplaceRule(RuleService& rules, const CreateRequest& request, const ReplaceWording& word);

}  // namespace orvo::command::ratelimitcmd
