/*
 * Gets a rule id for `delete` or `show`. When the flag is empty, it fills a terminal select field
 * from the control plane's rule listing and returns the choice; otherwise the flag is used as
 * given.
 */
#include "internal/command/ratelimit/select_rule.h"

#include <memory>
#include <vector>

#include "internal/error.h"
#include "internal/ui/term/form.h"
#include "internal/ui/term/select_field.h"

namespace orvo::command::ratelimitcmd {

std::string SelectRule(RuleService& rules, const std::string& title) {
  std::vector<ui::term::Option> options;
  try {
    auto answer = rules.List();
    for (const auto& rule : answer.rules()) {
      // The label shows id, method and path, while the value returned is only the id: label "r1 -
      // POST /p", value "r1".
      options.push_back({rule.id() + " - " + rule.method() + " " + rule.path(), rule.id()});
    }
  } catch (const std::exception&) {
    // The user sees an empty choice and can leave it.
  }
  auto field = std::make_shared<ui::term::SelectField>(title, std::move(options), "");
  // A failure of the form comes back wrapped as "failed to select rule: ...".
  Step("failed to select rule", [&] { ui::term::Form(field).Run(); });
  return field->value();
}

std::string RuleIdOrSelect(const std::string& flag, RuleService& rules, const std::string& title) {
  return flag.empty() ? SelectRule(rules, title) : flag;
}

}  // namespace orvo::command::ratelimitcmd
