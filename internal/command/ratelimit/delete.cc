/*
 * Registers the `delete` subcommand: it takes the rule id from --rule-id or, when that flag is
 * empty, from a choice among the control plane's rules, prints the id and deletes that rule.
 */
#include "internal/command/ratelimit/commands.h"
#include "internal/command/ratelimit/rules.h"
#include "internal/command/ratelimit/select_rule.h"
#include "internal/config/config.h"

namespace orvo::command::ratelimitcmd {
namespace {

void Delete(cli::Context& ctx) {
  RuleService rules(ConfigFrom(ctx.values)->Controlplane());
  std::string id = RuleIdOrSelect(ctx.GetString("rule-id"), rules, "Which rule should be deleted?");
  ctx.out << "Deleting rule: " << id << "\n";
  // Flushed so the name is shown before the delete call, which may fail or take a while.
  ctx.out.flush();
  // No question: naming the rule is the confirmation.
  rules.Delete(id);
}

}  // namespace

std::unique_ptr<cli::Command> NewDeleteCommand() {
  auto command = std::make_unique<cli::Command>("delete", "Delete a rate limit rule");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Delete);
  command->Flags().String("rule-id", "", "", "ID of the rate limit rule to delete");
  return command;
}

}  // namespace orvo::command::ratelimitcmd
