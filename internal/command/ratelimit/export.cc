/*
 * Registers the `export` subcommand, which lists the control plane's rules and writes them as one
 * JSON array on a single line, each rule in compact form.
 */
#include <string>

#include "internal/command/ratelimit/commands.h"
#include "internal/command/ratelimit/rules.h"
#include "internal/config/config.h"
#include "internal/output/proto_json.h"

namespace orvo::command::ratelimitcmd {
namespace {

// One line: the rules in the control plane's order, one compact object each.
void Export(cli::Context& ctx) {
  RuleService rules(ConfigFrom(ctx.values)->Controlplane());
  auto answer = rules.List();
  std::string document = "[";
  for (const auto& rule : answer.rules()) {
    // A size above 1 means an object already follows "[", so a comma goes before the next one.
    if (document.size() > 1) document += ",";
    document += output::ProtoJson(rule, output::JsonForm::kCompact);
  }
  ctx.out << document << "]\n";
}

}  // namespace

std::unique_ptr<cli::Command> NewExportCommand() {
  auto command = std::make_unique<cli::Command>("export", "Export rate limits");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Export);
  return command;
}

}  // namespace orvo::command::ratelimitcmd
