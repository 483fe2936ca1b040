/*
 * Registers the `list` subcommand. It fetches every rule, orders them by priority and prints one
 * table row per rule. The conditions cell holds one numbered line per condition, so a rule with
 * several conditions spans several rows of text.
 */
#include <algorithm>
#include <vector>

#include "internal/command/ratelimit/commands.h"
#include "internal/command/ratelimit/condition.h"
#include "internal/command/ratelimit/rule_text.h"
#include "internal/command/ratelimit/rules.h"
#include "internal/config/config.h"
#include "internal/output/output.h"

namespace orvo::command::ratelimitcmd {
namespace {

// One line per condition: "1. field==value"; the source is not shown.
std::string ConditionLines(const cp::RateLimitRule& rule) {
  std::string lines;
  int position = 0;
  for (const auto& condition : rule.conditions()) {
    if (position > 0) lines += "\n";
    // For example, a condition with field instance_id, the eq operator and value abc123 in first
    // position gives "1. instance_id==abc123".
    lines += std::to_string(++position) + ". " + condition.field() +
             std::string(OperatorSymbol(condition.operator_())) + condition.value();
  }
  return lines;
}

void List(cli::Context& ctx) {
  RuleService rules(ConfigFrom(ctx.values)->Controlplane());
  auto answer = rules.List();
  // Copied out of the answer so the rules can be reordered.
  std::vector<cp::RateLimitRule> sorted(answer.rules().begin(), answer.rules().end());
  // Highest priority first; equal ones keep the control plane's order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.priority() > b.priority(); });

  output::ListTable table(
      {"ID", "Stage", "Route", "Created At", "Limit", "Identifiers", "Priority", "Conditions"});
  for (const cp::RateLimitRule& rule : sorted) {
    // A rule without a creation time shows as "01 Jan 70 00:00 UTC" in the tests.
    table.AddRow({rule.id(), rule.stage(), Route(rule),
                  output::FormatTime(rule.created_at(), output::kTableTime), rule.limit(),
                  JoinedIdentifiers(rule), rule.priority(), ConditionLines(rule)});
  }
  table.Write(ctx.out);
}

}  // namespace

std::unique_ptr<cli::Command> NewListCommand() {
  auto command = std::make_unique<cli::Command>("list", "List rate limits");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(List);
  return command;
}

}  // namespace orvo::command::ratelimitcmd
