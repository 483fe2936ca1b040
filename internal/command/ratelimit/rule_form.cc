/*
 * Builds the six fields of a rate-limit rule, each seeded from the matching flag, and puts them in
 * one untitled group that the form shows as a single page.
 */
#include "internal/command/ratelimit/rule_form.h"

#include "internal/ui/term/validators.h"

namespace orvo::command::ratelimitcmd {

using ui::term::Group;
using ui::term::InputField;
using ui::term::MinLength;
using ui::term::MultiSelectField;
using ui::term::Option;
using ui::term::OptionsOf;
using ui::term::SelectField;

RuleForm::RuleForm(const RuleFlags& flags) {
  name = std::make_shared<InputField>(
      "Technical name",
      "Unique identifier for the rule. This is used to reference the rule in other commands.",
      flags.rule_id);
  // MinLength counts characters, not bytes, as the form tests check with umlauts.
  name->SetValidate(MinLength(3));
  // A method flag that matches no option, such as "post", leaves the choice on the first option,
  // GET.
  method = std::make_shared<SelectField>(
      "HTTP method", OptionsOf({"GET", "POST", "PUT", "DELETE", "PATCH"}), flags.method);
  path = std::make_shared<InputField>(
      "HTTP path", "Path to attach the rule to, e.g. /api/_action/send", flags.path);
  path->SetValidate(MinLength(1));
  limit = std::make_shared<InputField>(
      "Limit <count>/<duration>",
      "Format is '<count>/<duration>', where duration can be s (second), m (minute), h (hour).",
      flags.limit);
  // Only the length is checked here; the <count>/<duration> format is not.
  limit->SetValidate(MinLength(3));
  identifiers = std::make_shared<MultiSelectField>(
      "Request Identifiers",
      std::vector<Option>{{"Limits per request host/domain", "host"},
                          {"Limits per client IP", "client_ip"},
                          {"Limits per user agent", "useragent"}},
      flags.identifiers,
      "Select identifiers to scope the rule. Multiple identifiers can be selected.");
  // An empty string lets the value pass; any other text is shown as the refusal.
  identifiers->SetValidate([](const std::vector<std::string>& values) {
    return values.empty() ? "at least one identifier is required" : "";
  });
  stage = std::make_shared<SelectField>(
      "Stage", OptionsOf({"fetch", "recv"}), flags.stage,
      "Stage to attach the rule to. 'recv' is evaluated before resolving the instance, 'fetch' "
      "before fetching the response from the shop.");
  // The order in this list is the order in which enter and tab walk the fields.
  groups = {Group{"", "", {name, method, path, limit, identifiers, stage}}};
}

}  // namespace orvo::command::ratelimitcmd
