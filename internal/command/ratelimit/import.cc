#include <fcntl.h>

#include <string>
#include <vector>

#include "internal/command/ratelimit/commands.h"
#include "internal/command/ratelimit/replace.h"
#include "internal/command/ratelimit/rule_text.h"
#include "internal/command/ratelimit/rules.h"
#include "internal/command/ratelimit/rules_document.h"
#include "internal/config/config.h"
#include "internal/encoding/quote.h"
#include "internal/error.h"
#include "internal/output/output.h"
#include "internal/read_file.h"
#include "internal/unique_fd.h"

namespace orvo::command::ratelimitcmd {
namespace {

// The largest rules document read: thousands of rules take a few megabytes, and an endless
// source (a device, a pipe that never ends) must fail instead of filling the memory.
constexpr size_t kMaxDocumentBytes = 16 << 20;

// The whole document, from standard input for "-". Only read, never written.
std::string ReadSource(const std::string& name) {
  UniqueFd file;
  if (name != "-") {
    file.reset(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) throw Error(std::string("failed open file: ") + ErrnoError("open " + name).what());
  }
  try {
    return ReadToEnd(file ? file.get() : 0, file ? name : "standard input", kMaxDocumentBytes);
  } catch (const Error& error) {
    throw Error(std::string("failed read input: ") + error.what());
  }
}

// A text of the document as the terminal may show it: escape sequences in a rule would
// otherwise act on the terminal instead of showing.
std::string Shown(const std::string& text) { return encoding::QuoteUnprintable(text); }

void Preview(std::ostream& out, const std::vector<cp::RateLimitRule>& rules) {
  out << "The following rules will be imported:\n";
  output::ListTable table(
      {"ID", "Stage", "Route", "Limit", "Identifiers", "Priority", "Conditions"});
  for (const cp::RateLimitRule& rule : rules) {
    table.AddRow({Shown(rule.id()), Shown(rule.stage()), Shown(Route(rule)), Shown(rule.limit()),
                  Shown(JoinedIdentifiers(rule)), rule.priority(),
                  std::to_string(rule.conditions_size()) + " condition(s)"});
  }
  table.Write(out);
  out << "Existing rules with the same ID will be skipped unless --replace is set.\n";
  out.flush();
}

// Every failure of one rule reads "failed create rule: <cause>".
std::string CreateFailure(const std::string& cause) { return "failed create rule: " + cause; }

void ImportRule(std::ostream& out, RuleService& rules, const cp::RateLimitRule& rule,
                bool replace) {
  out << "Importing rule: " << Shown(rule.id()) << "\n";
  out.flush();
  CreateRequest request = CreateRequestOf(rule);
  try {
    rules.Create(request);
    return;
  } catch (const std::exception& error) {
    if (!IsDuplicate(error)) throw Error(CreateFailure(error.what()));
  }
  if (!replace) {
    out << "Skipping existing rule: " << Shown(rule.id()) << "\n";
    return;
  }
  out << "Replacing existing rule: " << Shown(rule.id()) << "\n";
  out.flush();
  ReplaceRule(rules, request,
              [](ReplaceStep, const std::string& cause) { return CreateFailure(cause); });
}

void Import(cli::Context& ctx) {
  RuleService rules(ConfigFrom(ctx.values)->Controlplane());
  bool replace = ctx.GetBool("replace");
  // Read and checked whole before anything is asked or sent.
  std::vector<cp::RateLimitRule> imported = DecodeRules(ReadSource(ctx.args.at(0)));
  Preview(ctx.out, imported);
  if (!AskYesNo("Continue?")) throw Error("rule import cancelled by user");
  for (const cp::RateLimitRule& rule : imported) ImportRule(ctx.out, rules, rule, replace);
}

}  // namespace

std::unique_ptr<cli::Command> NewImportCommand() {
  auto command = std::make_unique<cli::Command>("import", "Import rate limit rules");
  command
      ->SetExample(
          "  orvo rate-limit import rules.json\n"
          "  orvo rate-limit import - < rules.json")
      .SetArgs(cli::ExactArgs(1))
      .SetRun(Import);
  command->Flags().Bool("replace", "", false, "Replace existing rules if they exist");
  return command;
}

}  // namespace orvo::command::ratelimitcmd
