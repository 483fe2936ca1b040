/*
 * Builds the command tree: each Command holds its help texts, an argument rule, handlers, two flag
 * sets and the children it owns, and links to its parent so that name paths, the root and visible
 * flags are found by walking upward. Children may come from a deferred adder, which runs once, the
 * first time children() is read. AddCommand forces that adder first, so deferred children always
 * precede ones added explicitly. Context reads flags through the command's lookup, and ArgRule
 * turns a count of positional words into the error text users see.
 */
#include "internal/cli/command.h"

#include <algorithm>

#include "internal/error.h"

namespace orvo::cli {

// An undeclared name throws rather than yielding a default, so a handler that reads a flag its
// command never declared fails at once.
const Flag& Context::GetFlag(const std::string& name) const {
  if (Flag* flag = command.LookupFlag(name)) return *flag;
  throw Error("flag accessed but not defined: " + name);
}

void ArgRule::Check(const Command& command, const std::vector<std::string>& args) const {
  int n = static_cast<int>(args.size());
  std::string received = std::to_string(n);
  // Cases are tried in order, and max 0 comes first, so NoArgs {0,0} with words reports the first
  // word as an unknown command rather than "accepts 0 arg(s)"; ExactArgs(2) given three words
  // reaches the next case: "accepts 2 arg(s), received 3".
  if (max == 0) {
    if (n > 0) {
      throw Error("unknown command \"" + args[0] + "\" for \"" + command.CommandPath() + "\"");
    }
  } else if (min == max) {
    if (n != min) throw Error("accepts " + std::to_string(min) + " arg(s), received " + received);
  } else if (max < 0) {
    // A negative max means no upper bound, so only the minimum is checked; ArbitraryArgs {0,-1}
    // lands here and can never throw.
    if (n < min) {
      throw Error("requires at least " + std::to_string(min) + " arg(s), only received " +
                  received);
    }
  } else if (min == 0) {
    if (n > max)
      throw Error("accepts at most " + std::to_string(max) + " arg(s), received " + received);
  } else if (n < min || n > max) {
    throw Error("accepts between " + std::to_string(min) + " and " + std::to_string(max) +
                " arg(s), received " + received);
  }
}

ArgRule ArbitraryArgs() { return {0, -1}; }
ArgRule NoArgs() { return {0, 0}; }
ArgRule ExactArgs(int n) { return {n, n}; }
ArgRule MinimumNArgs(int n) { return {n, -1}; }
ArgRule MaximumNArgs(int n) { return {0, n}; }
ArgRule RangeArgs(int min, int max) { return {min, max}; }

Command::Command(std::string use, std::string short_help)
    : use_(std::move(use)), short_(std::move(short_help)) {}

Command& Command::SetLong(std::string text) {
  long_ = std::move(text);
  return *this;
}
Command& Command::SetExample(std::string text) {
  example_ = std::move(text);
  return *this;
}
Command& Command::SetAliases(std::vector<std::string> aliases) {
  aliases_ = std::move(aliases);
  return *this;
}
Command& Command::SetGroup(std::string group_id) {
  group_ = std::move(group_id);
  return *this;
}
Command& Command::SetArgs(ArgRule rule) {
  args_ = rule;
  return *this;
}
Command& Command::SetRun(Handler handler) {
  run_ = std::move(handler);
  return *this;
}
Command& Command::SetHidden(bool hidden) {
  hidden_ = hidden;
  return *this;
}
Command& Command::SetValidArgs(std::vector<std::string> words) {
  valid_args_ = std::move(words);
  return *this;
}
Command& Command::SetPersistentPreRun(Handler hook) {
  pre_run_ = std::move(hook);
  return *this;
}
Command& Command::SetRawArgs(bool raw) {
  raw_args_ = raw;
  return *this;
}
Command& Command::SetVersion(std::string text) {
  version_ = std::move(text);
  return *this;
}

Command& Command::AddCommand(std::unique_ptr<Command> child) {
  // Forcing the deferred adder before the push puts this child after the deferred ones; otherwise
  // the adder would run on a later read and append its commands behind this one.
  children();  // the deferred ones first, in their order
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

Command& Command::SetSubcommands(std::function<void(Command&)> add) {
  add_subcommands_ = std::move(add);
  return *this;
}

const std::vector<std::unique_ptr<Command>>& Command::children() const {
  if (add_subcommands_) {
    // The adder is moved out and cleared before it runs, so the AddCommand calls it makes, which
    // read children() again, find no adder and do not recurse; it runs at most once.
    auto add = std::move(add_subcommands_);
    add_subcommands_ = nullptr;
    // Commands are never made const; a tree handed out as const still grows on first look.
    add(const_cast<Command&>(*this));
  }
  return children_;
}

void Command::AddGroup(std::string id, std::string title) {
  groups_.push_back({std::move(id), std::move(title)});
}

// When use_ has no space, find returns npos and substr keeps the whole text; "get NAME" gives
// "get".
std::string Command::Name() const { return use_.substr(0, use_.find(' ')); }

std::string Command::CommandPath() const {
  // Joins names from the root down, e.g. "app cluster scale".
  return parent_ == nullptr ? Name() : parent_->CommandPath() + " " + Name();
}

const Command& Command::Root() const { return parent_ == nullptr ? *this : parent_->Root(); }

bool Command::Answers(const std::string& word) const {
  return Name() == word || std::ranges::find(aliases_, word) != aliases_.end();
}

Command* Command::FindChild(const std::string& word) const {
  for (const auto& child : children()) {
    if (child->Answers(word)) return child.get();
  }
  return nullptr;
}

// The command's own flags are searched first, then persistent ones from this command upward, so a
// nearer declaration hides a farther one of the same name.
Flag* Command::LookupFlag(const std::string& name) const {
  if (Flag* flag = flags_.Find(name)) return flag;
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    if (Flag* flag = c->persistent_flags_.Find(name)) return flag;
  }
  return nullptr;
}

std::vector<const Flag*> Command::InheritedFlags() const {
  std::vector<const Flag*> flags;
  // Starting at the parent leaves out this command's own persistent flags.
  for (const Command* c = parent_; c != nullptr; c = c->parent_) {
    for (const auto& flag : c->persistent_flags_.all()) flags.push_back(flag.get());
  }
  return flags;
}

}  // namespace orvo::cli
