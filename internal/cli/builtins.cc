/*
 * Adds the help, completion and hidden __complete commands to a command tree, and computes
 * completion candidates for a partly typed line. Complete walks the earlier words the way the
 * parser would: it descends into child commands and skips flags, along with the values of flags
 * that take one. It then offers flags when the last word begins with '-'; otherwise it offers
 * visible subcommands and the command's valid arguments. Help resolves its topic from the root,
 * and each shell subcommand prints that shell's script.
 */
#include "internal/cli/builtins.h"

#include <ostream>

#include "internal/cli/command.h"
#include "internal/cli/completion_scripts.h"
#include "internal/cli/help.h"
#include "internal/error.h"

namespace orvo::cli {
namespace {

bool HasPrefix(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Whether `word`, a flag of `command`, consumes the following word as its value.
bool TakesValue(const Command& command, const std::string& word) {
  // "--name=value" carries its value in the same word, so the next word stays free.
  if (word.find('=') != std::string::npos) return false;
  // Only words starting with "--" yield a long name. Any other word starting with '-' is treated
  // as a shorthand below.
  std::string name = HasPrefix(word, "--") ? word.substr(2) : "";
  if (name.empty()) {
    // A shorthand: look it up by its letter.
    for (const Command* c = &command; c != nullptr; c = c->parent()) {
      for (const auto* set : {&c->Flags(), &c->PersistentFlags()}) {
        for (const auto& flag : set->all()) {
          if ("-" + flag->shorthand() == word) return flag->kind() != FlagKind::kBool;
        }
      }
    }
    return false;
  }
  const Flag* flag = command.LookupFlag(name);
  // Bool flags never consume the next word. An unknown flag is treated as taking none.
  return flag != nullptr && flag->kind() != FlagKind::kBool;
}

}  // namespace

std::vector<std::string> Complete(const Command& root, const std::vector<std::string>& words) {
  const Command* command = &root;
  // The last word, possibly empty, is the one being completed; all earlier words are only walked.
  std::string partial = words.empty() ? "" : words.back();
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    const std::string& word = words[i];
    if (HasPrefix(word, "-")) {
      // An unknown word that is not a child command is passed over, and the current command stays
      // the same.
      if (!TakesValue(*command, word)) continue;
      // The word being completed is this flag's value: no command or flag fits there.
      if (++i + 1 == words.size()) return {};
      continue;
    }
    if (const Command* child = command->FindChild(word)) command = child;
  }

  std::vector<std::string> out;
  // Flags are offered by long name only, from the local, persistent and inherited sets. A lone "-"
  // matches every one of them.
  if (HasPrefix(partial, "-")) {
    std::vector<const Flag*> flags;
    for (const auto& flag : command->Flags().all()) flags.push_back(flag.get());
    for (const auto& flag : command->PersistentFlags().all()) flags.push_back(flag.get());
    for (const Flag* flag : command->InheritedFlags()) flags.push_back(flag);
    for (const Flag* flag : flags) {
      if (HasPrefix("--" + flag->name(), partial)) {
        out.push_back("--" + flag->name() + "\t" + flag->usage());
      }
    }
    return out;
  }
  // Hidden children such as __complete are never offered. Valid arguments are offered without a
  // tab or description.
  for (const auto& child : command->children()) {
    if (!child->hidden() && HasPrefix(child->Name(), partial)) {
      out.push_back(child->Name() + "\t" + child->short_help());
    }
  }
  for (const auto& word : command->valid_args()) {
    if (HasPrefix(word, partial)) out.push_back(word);
  }
  return out;
}

void AddBuiltinCommands(Command& root) {
  auto help = std::make_unique<Command>("help [command]", "Help about any command");
  help->SetLong(
          "Help provides help for any command in the application.\n"
          "Simply type " +
          root.Name() + " help [path to command] for full details.")
      .SetRun([](Context& ctx) {
        // Topics are resolved from the root, with each word naming a child. The first unknown word
        // prints the root's usage instead of any help.
        const Command* target = &ctx.command.Root();
        for (const auto& word : ctx.args) {
          const Command* child = target->FindChild(word);
          if (child == nullptr) {
            ctx.out << "Unknown help topic [`" << word << "`]\n" << UsageText(ctx.command.Root());
            return;
          }
          target = child;
        }
        ctx.out << HelpText(*target);
      });
  root.AddCommand(std::move(help));

  auto completion = std::make_unique<Command>(
      "completion [bash|zsh|fish]", "Generate the autocompletion script for the specified shell");
  completion->SetLong(
      "Generate the autocompletion script for " + root.Name() +
      " for the specified shell.\nSee each sub-command's help for details on how to use the "
      "generated script.");
  for (const char* shell : {"bash", "zsh", "fish"}) {
    std::string name = shell;
    auto sub = std::make_unique<Command>(name, "Generate the autocompletion script for " + name);
    sub->SetArgs(NoArgs()).SetRun(
        [name](Context& ctx) { ctx.out << CompletionScript(name, ctx.command.Root().Name()); });
    completion->AddCommand(std::move(sub));
  }
  root.AddCommand(std::move(completion));

  auto complete = std::make_unique<Command>("__complete [words]", "Completion candidates");
  complete->SetHidden().SetRawArgs().SetRun([](Context& ctx) {
    // The words after __complete go to Complete, and each candidate is printed on its own line.
    for (const auto& line : Complete(ctx.command.Root(), ctx.args)) ctx.out << line << "\n";
  });
  root.AddCommand(std::move(complete));
}

}  // namespace orvo::cli
