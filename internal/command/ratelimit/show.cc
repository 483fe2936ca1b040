/*
 * `show` prints one rule. It takes the id from --rule-id or from the picker, fetches the rule,
 * writes a record of its fields, then writes a table of its conditions when it has any.
 */
#include "internal/command/ratelimit/commands.h"
#include "internal/command/ratelimit/rule_text.h"
#include "internal/command/ratelimit/rules.h"
#include "internal/command/ratelimit/select_rule.h"
#include "internal/config/config.h"
#include "internal/output/output.h"

namespace orvo::command::ratelimitcmd {
namespace {

void Show(cli::Context& ctx) {
  RuleService rules(ConfigFrom(ctx.values)->Controlplane());
  std::string id = RuleIdOrSelect(ctx.GetString("rule-id"), rules, "Which rule should be shown?");
  // A failing Get throws the rpc error unchanged, and the command ends with it.
  cp::RateLimitRule rule = rules.Get(id);

  output::RecordTable record;
  record.Add("ID", id);
  record.Add("Stage", rule.stage());
  record.Add("Route", Route(rule));
  record.Add("Created at", output::FormatTime(rule.created_at(), output::kTableTime));
  record.Add("Limit", rule.limit());
  record.Add("Identifiers", JoinedIdentifiers(rule));
  record.Add("Priority", rule.priority());
  record.Write(ctx.out);
  // A rule without conditions ends after the record, with no Conditions heading.
  if (rule.conditions().empty()) return;

  ctx.out << "Conditions:\n";
  output::ListTable conditions({"Source", "Field", "Operator", "Value"});
  for (const auto& condition : rule.conditions()) {
    conditions.AddRow(
        {condition.source(), condition.field(), condition.operator_(), condition.value()});
  }
  conditions.Write(ctx.out);
}

}  // namespace

std::unique_ptr<cli::Command> NewShowCommand() {
  auto command = std::make_unique<cli::Command>("show", "Show details of a rate limit rule");
  // Show never reads positional arguments; the id comes only from the flag or the picker.
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Show);
  command->Flags().String("rule-id", "", "", "ID of the rate limit rule to show");
  return command;
}

}  // namespace orvo::command::ratelimitcmd
