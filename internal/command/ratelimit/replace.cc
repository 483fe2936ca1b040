/*
 * Replaces a rule in three steps (read, delete, create), rethrowing each failure as Error in the
 * caller's wording with the original exception kept as its cause. Worded wraps the read and the
 * delete. The create is caught by hand so that the rule that was read can be created again before
 * the failure is reported.
 */
#include "internal/command/ratelimit/replace.h"

#include <exception>

#include "internal/error.h"
#include "internal/output/proto_json.h"

namespace orvo::command::ratelimitcmd {
namespace {

// Runs `f`; a failure comes out as `word(step, cause)` with `suffix` after it, keeping the cause.
template <class F>
auto Worded(ReplaceStep step, const ReplaceWording& word, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::exception& cause) {
    throw Error(word(step, cause.what()), std::current_exception());
  }
}

}  // namespace

// The read has to come first: once Delete succeeds, `existing` is the only copy of the old rule,
// and a failed read stops before anything is deleted.
void ReplaceRule(RuleService& rules, const CreateRequest& request, const ReplaceWording& word) {
  const cp::RateLimitRule existing =
      Worded(ReplaceStep::kRead, word, [&] { return rules.Get(request.id()); });
  Worded(ReplaceStep::kDelete, word, [&] { rules.Delete(request.id()); });
  try {
    rules.Create(request);
    return;
  } catch (const std::exception& cause) {
    // Taken before the restore attempt, so the create failure stays the cause even when restoring
    // throws as well.
    std::exception_ptr failure = std::current_exception();
    std::string text = word(ReplaceStep::kCreate, cause.what());
    try {
      rules.Create(CreateRequestOf(existing));
    } catch (const std::exception& restore) {
      throw Error(text + "; restoring the existing rule failed too (" + restore.what() +
                      "), so it is lost; import it again from this document: [" +
                      output::ProtoJson(existing, output::JsonForm::kCompact) + "]",
                  failure);
    }
    throw Error(text + "; the existing rule was restored", failure);
  }
}

}  // namespace orvo::command::ratelimitcmd
