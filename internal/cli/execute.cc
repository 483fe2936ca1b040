// Command-line parsing: CLI11 tokenises and matches subcommands and flags; this file maps the
// result back onto the command tree and applies the tree's own rules (help for group commands,
// positional-argument rules, required flags, unknown flags and commands).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <list>
#include <ostream>

#include "internal/cli/command.h"
#include "internal/cli/help.h"
#include "internal/error.h"

namespace orvo::cli {
namespace {

// CLI11 takes the next word as the value of "--name=". The value is the empty text instead, as
// every CLI user expects: such a word gets a value CLI11 keeps, a marker no argv can hold (a NUL),
// and every value and word CLI11 hands back loses it again.
constexpr char kEmptyValueMarker = '\0';

bool HasEmptyLongValue(const std::string& word) {
  return word.size() > 3 && word.starts_with("--") && word.find('=') == word.size() - 1;
}

std::string WithoutMarker(std::string text) {
  if (!text.empty() && text.back() == kEmptyValueMarker) text.pop_back();
  return text;
}

}  // namespace

class Parser {
 public:
  explicit Parser(Command& root) : root_(root) {}

  // Only the subcommands that a word of `argv` names: CLI11 matches a subcommand by its exact
  // name or alias, so it could enter no other, and a start pays for the path it takes.
  void Build(Command& command, CLI::App& app, const std::vector<std::string>& argv) {
    app.allow_extras();
    app.fallthrough();
    app.set_help_flag();
    // One subcommand per level: a later word that names a sibling is a positional argument.
    app.require_subcommand(0, 1);
    for (const auto& flag : command.flags_.all()) AddFlag(app, *flag);
    for (const auto& flag : command.persistent_flags_.all()) AddFlag(app, *flag);
    for (const auto& child : command.children()) {
      if (!Named(*child, argv)) continue;
      CLI::App* sub = app.add_subcommand(child->Name(), child->short_);
      for (const auto& alias : child->aliases_) sub->alias(alias);
      apps_.emplace_back(sub, child.get());
      Build(*child, *sub, argv);
    }
  }

  void AddRootFlags(CLI::App& app) {
    app.add_flag("-h,--help", help_);
    if (!root_.version_.empty()) app.add_flag("--version", version_);
  }

  // The deepest command CLI11 entered.
  std::pair<CLI::App*, Command*> Chosen(CLI::App& root_app) {
    std::pair<CLI::App*, Command*> chosen{&root_app, &root_};
    bool descended = true;
    while (descended) {
      descended = false;
      for (auto& [app, command] : apps_) {
        if (app->get_parent() == chosen.first && app->parsed()) {
          chosen = {app, command};
          descended = true;
          break;
        }
      }
    }
    return chosen;
  }

  void Rethrow() const {
    if (flag_error_) std::rethrow_exception(flag_error_);
  }

  bool help() const { return help_; }
  bool version() const { return version_; }

 private:
  static bool Named(const Command& command, const std::vector<std::string>& argv) {
    return std::ranges::any_of(argv,
                               [&](const std::string& word) { return command.Answers(word); });
  }

  static std::string Spec(const Flag& flag) {
    std::string spec = "--" + flag.name();
    if (!flag.shorthand().empty()) spec += ",-" + flag.shorthand();
    return spec;
  }

  void Record(Flag& flag, const std::string& value) {
    try {
      flag.Add(WithoutMarker(value));
    } catch (...) {
      if (!flag_error_) flag_error_ = std::current_exception();
    }
  }

  void AddFlag(CLI::App& app, Flag& flag) {
    if (flag.kind() == FlagKind::kBool) {
      // CLI11 hands the raw text ("true", or the value of --flag=value); Flag checks it.
      auto* sink = &bool_texts_.emplace_back();
      app.add_flag(Spec(flag), *sink)->each([this, &flag](const std::string& value) {
        Record(flag, value);
      });
      return;
    }
    app.add_option_function<std::vector<std::string>>(
           Spec(flag),
           [this, &flag](const std::vector<std::string>& values) {
             for (const auto& value : values) Record(flag, value);
           })
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  }

  Command& root_;
  std::vector<std::pair<CLI::App*, Command*>> apps_;
  bool help_ = false;
  bool version_ = false;
  std::exception_ptr flag_error_;
  std::list<std::vector<std::string>> bool_texts_;
};

namespace {

// CLI11's texts name the option first ("--output: 1 required TEXT missing").
std::string ParseErrorText(const CLI::ParseError& error) {
  std::string text = error.what();
  std::erase(text, kEmptyValueMarker);
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    return "flag needs an argument: " + text.substr(0, text.find(':'));
  }
  return text;
}

void CheckUnknownFlags(const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    if (arg.size() > 2 && arg.rfind("--", 0) == 0) {
      throw Error("unknown flag: " + arg.substr(0, arg.find('=')));
    }
    if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-') {
      throw Error("unknown shorthand flag: '" + arg.substr(1, 1) + "' in " + arg);
    }
  }
}

void CheckRequiredFlags(const Command& command) {
  std::string missing;
  auto check = [&](const Flag& flag) {
    if (flag.required() && !flag.changed()) {
      missing += (missing.empty() ? "\"" : ", \"") + flag.name() + "\"";
    }
  };
  for (const auto& flag : command.Flags().all()) check(*flag);
  for (const auto& flag : command.PersistentFlags().all()) check(*flag);
  for (const Flag* flag : command.InheritedFlags()) check(*flag);
  if (!missing.empty()) throw Error("required flag(s) " + missing + " not set");
}

}  // namespace

void Command::Execute(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err,
                      std::map<std::string, std::any>& values) {
  if (!argv.empty()) {
    if (Command* raw = FindChild(argv[0]); raw != nullptr && raw->raw_args_) {
      Context context{*raw, {argv.begin() + 1, argv.end()}, out, err, values};
      raw->run_(context);
      return;
    }
  }
  CLI::App app(short_, Name());
  Parser parser(*this);
  parser.Build(*this, app, argv);
  parser.AddRootFlags(app);

  // Words after a lone "--" are positional arguments as they stand, flags or not.
  const auto end_of_flags = std::find(argv.begin(), argv.end(), "--");
  const std::vector<std::string> after_flags(
      end_of_flags == argv.end() ? argv.end() : std::next(end_of_flags), argv.end());
  std::vector<std::string> reversed(std::make_reverse_iterator(end_of_flags), argv.rend());
  for (std::string& word : reversed) {
    if (HasEmptyLongValue(word)) word += kEmptyValueMarker;
  }
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    throw Error(ParseErrorText(error));
  }
  parser.Rethrow();

  auto [chosen_app, chosen] = parser.Chosen(app);
  // Words fall through to the apps above; collect them from the root down.
  std::vector<CLI::App*> chain;
  for (CLI::App* a = chosen_app; a != nullptr; a = a->get_parent()) chain.insert(chain.begin(), a);
  std::vector<std::string> args;
  for (CLI::App* a : chain) {
    for (auto& word : a->remaining()) args.push_back(WithoutMarker(std::move(word)));
  }
  Context context{*chosen, args, out, err, values};

  if (parser.help()) {
    out << HelpText(*chosen);
    return;
  }
  CheckUnknownFlags(args);
  context.args.insert(context.args.end(), after_flags.begin(), after_flags.end());
  if (parser.version() && chosen == this) {
    out << version_;
    return;
  }
  if (!chosen->runnable()) {
    if (chosen->parent() == nullptr && !args.empty() && !chosen->children().empty()) {
      throw Error("unknown command \"" + args[0] + "\" for \"" + chosen->CommandPath() + "\"");
    }
    out << HelpText(*chosen);
    return;
  }
  chosen->arg_rule().Check(*chosen, context.args);
  CheckRequiredFlags(*chosen);
  for (Command* c = chosen; c != nullptr; c = c->parent()) {
    if (c->pre_run_) {
      c->pre_run_(context);
      break;
    }
  }
  chosen->run_(context);
}

}  // namespace orvo::cli
