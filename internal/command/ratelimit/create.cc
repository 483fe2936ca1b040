/*
 * Builds and registers `rate-limit create`. The flags prefill a form that is always shown, and the
 * form's answers plus the priority and conditions flags become a `CreateRequest`. The rule is sent
 * to the control plane. When the ID is already taken, the user is asked before `ReplaceRule`
 * reads, deletes and recreates it, with each step's failure worded by `ReplaceText`.
 */
#include <string>
#include <vector>

#include "internal/command/ratelimit/commands.h"
#include "internal/command/ratelimit/condition.h"
#include "internal/command/ratelimit/replace.h"
#include "internal/command/ratelimit/rule_form.h"
#include "internal/command/ratelimit/rules.h"
#include "internal/config/config.h"
#include "internal/error.h"
#include "internal/ui/term/form.h"
#include "internal/ui/term/spinner.h"

namespace orvo::command::ratelimitcmd {
namespace {

constexpr const char* kHeaderPrefix = "header:";

// The chosen identifiers in the form's order, then the header identifiers of the flag; any
// other value of the flag is none of the choices and is dropped.
std::vector<std::string> Identifiers(const std::vector<std::string>& chosen,
                                     const std::vector<std::string>& flag) {
  // For chosen {host} and flag {host, header:X-Id}, the result is {host, header:X-Id}: plain flag
  // values appear only if the form chose them.
  std::vector<std::string> identifiers = chosen;
  for (const std::string& value : flag) {
    // `rfind` at position 0 tests for the prefix only.
    if (value.rfind(kHeaderPrefix, 0) == 0) identifiers.push_back(value);
  }
  return identifiers;
}

void AddConditions(const std::vector<std::string>& texts, CreateRequest& request) {
  for (const std::string& text : texts) {
    // A bad condition is reported with the offending text quoted, ahead of the parser's message.
    Condition parsed =
        Step("failed to parse condition '" + text + "'", [&] { return ParseCondition(text); });
    auto* condition = request.add_conditions();
    condition->set_source(parsed.source);
    condition->set_field(parsed.field);
    condition->set_value(parsed.value);
    condition->set_operator_(parsed.op);
  }
}

// Builds the error text for each replace step from the rule ID and the failure. kCreate falls
// through to the last line, which says the old rule is already gone.
std::string ReplaceText(ReplaceStep step, const std::string& id, const std::string& cause) {
  switch (step) {
    case ReplaceStep::kRead:
      return "failed to read existing rule with id " + id + ": " + cause;
    case ReplaceStep::kDelete:
      return "failed to delete existing rule with id " + id + ": " + cause;
    case ReplaceStep::kCreate:
      break;
  }
  return "failed to create rule with id " + id + " after deleting existing one: " + cause;
}

// Blocks on the form until it is answered.
void Create(cli::Context& ctx) {
  RuleFlags flags{.rule_id = ctx.GetString("rule-id"),
                  .method = ctx.GetString("method"),
                  .path = ctx.GetString("path"),
                  .limit = ctx.GetString("limit"),
                  .identifiers = ctx.GetStringList("identifiers"),
                  .stage = ctx.GetString("stage")};
  // Shown even when every flag is given: the flags only fill it in.
  RuleForm form(flags);
  ui::term::Form(form.groups).Run();

  CreateRequest request;
  request.set_id(form.name->value());
  request.set_method(form.method->value());
  request.set_path(form.path->value());
  request.set_limit(form.limit->value());
  for (const std::string& identifier : Identifiers(form.identifiers->values(), flags.identifiers)) {
    request.add_identifiers(identifier);
  }
  // Priority and conditions are not in the form; they come straight from the flags.
  request.set_priority(ctx.GetInt64("priority"));
  AddConditions(ctx.GetStringList("conditions"), request);
  request.set_stage(form.stage->value());

  // Created only after the form is done, from the config stored in the context.
  RuleService rules(ConfigFrom(ctx.values)->Controlplane());
  try {
    ui::term::Spin("Creating rate limit rule...", [&] { rules.Create(request); });
    // A successful create ends here, without a prompt.
    return;
  } catch (const std::exception& error) {
    // Only a duplicate-ID failure leads on to the overwrite question; any other error is rethrown
    // as is.
    if (!IsDuplicate(error)) throw;
  }
  if (!AskYesNo("A rule with that ID already exists. Overwrite?")) {
    // Declining ends the command with an error, not a silent exit.
    throw Error("rule creation cancelled by user");
  }
  ui::term::Spin("Replacing rate limit rule...", [&] {
    // `request` is reused for the replacement, so the new rule is the one the user just entered.
    ReplaceRule(rules, request, [&](ReplaceStep step, const std::string& cause) {
      return ReplaceText(step, request.id(), cause);
    });
  });
}

}  // namespace

std::unique_ptr<cli::Command> NewCreateCommand() {
  // The long help describes the operators, the limit format and the stage values.
  auto command = std::make_unique<cli::Command>("create", "Create a new rate limit rule");
  command
      ->SetLong(
          "Create a new rate-limit rule for controlling HTTP request rates to specific paths and "
          "methods.\n"
          "Rules can be scoped using identifiers and refined with conditions for fine-grained "
          "control.\n"
          "\n"
          "Identifiers scope the rate limit counter. Common values: host, client_ip, useragent.\n"
          "\n"
          "Conditions control when the rule applies. Supported operators:\n"
          "  field=value        Exact match\n"
          "  field!=value       Negated match\n"
          "  header:X=Y         HTTP header match\n"
          "  context:X=Y        Context field match\n"
          "  field>value        Greater than\n"
          "  field<value        Less than\n"
          "  field^value        Starts with\n"
          "\n"
          "Limit format is \"<count>/<duration>\" where duration is s (second), m (minute), or h "
          "(hour).\n"
          "Stage can be 'recv' (before instance resolution) or 'fetch' (before shop response, "
          "default).\n"
          "Only the first matching rule by priority is evaluated; if no rule matches, no limiting "
          "is applied.")
      .SetExample(
          "  # Basic rate limit: 200 req/min on an endpoint, scoped by host and IP\n"
          "  orvo rate-limit create --rule-id \"mail_limit\" --method POST \\\n"
          "    --path /api/_action/mail-template/send --limit 200/m \\\n"
          "    --identifiers host --identifiers client_ip\n"
          "\n"
          "  # With priority and a context condition\n"
          "  orvo rate-limit create --rule-id \"mail_instance\" --method POST \\\n"
          "    --path /api/_action/mail-template/send --limit 200/m --priority 50 \\\n"
          "    --identifiers host --conditions context:instance_id=abc123")
      .SetArgs(cli::ArbitraryArgs())
      .SetRun(Create);
  cli::FlagSet& flags = command->Flags();
  // rule-id, method, path and limit default to empty and are filled in through the form.
  flags.String("rule-id", "", "", "Unique name for the rule");
  flags.String("method", "", "", "HTTP method to attach the rule to");
  flags.String("path", "", "", "HTTP path to attach the rule to");
  flags.String("limit", "", "", "requests allowed per period, as <count>/<duration> (e.g. 200/m)");
  // The stage defaults to fetch.
  flags.String("stage", "", "fetch", "stage to attach the config to");
  flags.Int64("priority", "", 0, "priority of the rule");
  // May be repeated. Plain values must also be chosen in the form, while header: values are always
  // kept.
  flags.StringList("identifiers", "", {},
                   "identifiers to attach the rule to (e.g. host, client_ip, useragent)");
  // Each value is parsed by `ParseCondition`, and the first bad one ends the command before
  // anything is sent.
  flags.StringList("conditions", "", {},
                   "conditions to attach the rule to: field=value or field!=value or "
                   "header:field=value or context:field!=value");
  return command;
}

}  // namespace orvo::command::ratelimitcmd
