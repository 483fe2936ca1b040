// The one declarative shape of every command of orvo, parsed with CLI11 underneath.
#pragma once

#include <any>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/cli/flag.h"

namespace orvo::cli {

class Command;

// What a handler receives: its command, positional arguments, output streams and the values
// the root put into the context (such as the process's Config under "config").
struct Context {
  Command& command;
  std::vector<std::string> args;
  std::ostream& out;
  std::ostream& err;
  std::map<std::string, std::any>& values;

  // The flag of this name on the command or, when persistent, on an ancestor.
  const Flag& GetFlag(const std::string& name) const;
  bool Changed(const std::string& name) const { return GetFlag(name).changed(); }
  std::string GetString(const std::string& name) const { return GetFlag(name).String(); }
  bool GetBool(const std::string& name) const { return GetFlag(name).Bool(); }
  int64_t GetInt64(const std::string& name) const { return GetFlag(name).Int64(); }
  std::vector<std::string> GetStringList(const std::string& name) const {
    return GetFlag(name).StringList();
  }
  std::map<std::string, std::string> GetStringMap(const std::string& name) const {
    return GetFlag(name).StringMap();
  }
};

using Handler = std::function<void(Context&)>;

// How many positional arguments a command takes; Check throws orvo::Error with the text users
// see ("accepts %d arg(s), received %d").
struct ArgRule {
  int min = 0;
  int max = -1;  // -1: no upper bound
  void Check(const Command& command, const std::vector<std::string>& args) const;
};
ArgRule ArbitraryArgs();
ArgRule NoArgs();
ArgRule ExactArgs(int n);
ArgRule MinimumNArgs(int n);
ArgRule MaximumNArgs(int n);
ArgRule RangeArgs(int min, int max);

struct Group {
  std::string id;
  std::string title;
};

class Command {
 public:
  Command(std::string use, std::string short_help);

  Command& SetLong(std::string text);
  Command& SetExample(std::string text);
  Command& SetAliases(std::vector<std::string> aliases);
  Command& SetGroup(std::string group_id);
  Command& SetArgs(ArgRule rule);
  Command& SetRun(Handler handler);
  Command& SetHidden(bool hidden = true);
  // The words shell completion offers for positional arguments.
  Command& SetValidArgs(std::vector<std::string> words);
  // Hook run before the handler of this command or any descendant (the nearest one wins).
  Command& SetPersistentPreRun(Handler hook);
  // The command's words reach its handler as they are, flags included (for a top-level command).
  Command& SetRawArgs(bool raw = true);
  // Offers --version; `text` is printed as it is.
  Command& SetVersion(std::string text);

  Command& AddCommand(std::unique_ptr<Command> child);
  // Subcommands that `add` adds when they are first needed (help, completion, a word of the
  // command line that may name one), so a start builds only the part of the tree it reaches.
  Command& SetSubcommands(std::function<void(Command&)> add);
  void AddGroup(std::string id, std::string title);

  FlagSet& Flags() { return flags_; }
  FlagSet& PersistentFlags() { return persistent_flags_; }
  const FlagSet& Flags() const { return flags_; }
  const FlagSet& PersistentFlags() const { return persistent_flags_; }

  std::string Name() const;
  std::string CommandPath() const;
  const std::string& use() const { return use_; }
  const std::string& short_help() const { return short_; }
  const std::string& long_help() const { return long_; }
  const std::string& example() const { return example_; }
  const std::vector<std::string>& aliases() const { return aliases_; }
  const std::string& group_id() const { return group_; }
  const std::vector<Group>& groups() const { return groups_; }
  const std::vector<std::unique_ptr<Command>>& children() const;
  const ArgRule& arg_rule() const { return args_; }
  bool hidden() const { return hidden_; }
  const std::vector<std::string>& valid_args() const { return valid_args_; }
  bool runnable() const { return static_cast<bool>(run_); }
  const std::string& version() const { return version_; }
  Command* parent() const { return parent_; }
  const Command& Root() const;

  // Whether `word` is this command's name or one of its aliases.
  bool Answers(const std::string& word) const;
  // A child by name or alias; nullptr when there is none.
  Command* FindChild(const std::string& word) const;
  // The flag visible on this command: its own, then the persistent ones up the chain.
  Flag* LookupFlag(const std::string& name) const;
  // Flags inherited from ancestors (their persistent flags), nearest first.
  std::vector<const Flag*> InheritedFlags() const;

  // Parses `argv` (without the program name) and runs the chosen command. Returns normally on
  // success; throws orvo::Error (or the handler's error) on failure.
  void Execute(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err,
               std::map<std::string, std::any>& values);

 private:
  friend class Parser;
  std::string use_;
  std::string short_;
  std::string long_;
  std::string example_;
  std::vector<std::string> aliases_;
  std::string group_;
  std::vector<Group> groups_;
  ArgRule args_;
  Handler run_;
  Handler pre_run_;
  bool hidden_ = false;
  std::vector<std::string> valid_args_;
  bool raw_args_ = false;
  std::string version_;
  FlagSet flags_;
  FlagSet persistent_flags_;
  std::vector<std::unique_ptr<Command>> children_;
  mutable std::function<void(Command&)> add_subcommands_;
  Command* parent_ = nullptr;
};

}  // namespace orvo::cli
