/*
 * Builds the help and usage text of a command as one string. HelpText puts the long description,
 * or the short one when no long one is set, above the usage. UsageText writes the usage lines,
 * aliases, examples, visible subcommands (under group titles when the command declares groups),
 * the command's own flags and then the inherited flags, each section after a blank line. Names and
 * flag columns are padded to a shared width so that the descriptions line up.
 */
#include "internal/cli/help.h"

#include <algorithm>

#include "internal/cli/command.h"

namespace orvo::cli {
namespace {

// Right-pads with spaces to `width` and never truncates: "login" at width 11 gains six spaces,
// while a 14-character name is returned as it is.
std::string Pad(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Hidden children are left out, and the rest are sorted by name, so the order in which they were
// added does not matter.
std::vector<const Command*> Visible(const Command& command) {
  std::vector<const Command*> list;
  for (const auto& child : command.children()) {
    if (!child->hidden()) list.push_back(child.get());
  }
  std::sort(list.begin(), list.end(),
            [](const Command* a, const Command* b) { return a->Name() < b->Name(); });
  return list;
}

std::string CommandLines(const std::vector<const Command*>& list, size_t width) {
  std::string out;
  // With a two-space indent, a name padded to 11 and one more space, "login" comes out as "  login
  // Authenticate…", with seven spaces before the short help.
  for (const Command* c : list) out += "  " + Pad(c->Name(), width) + " " + c->short_help() + "\n";
  return out;
}

std::string FlagLeft(const Flag& flag) {
  // Six spaces is the width of "  -h, ", so long names line up whether or not a flag has a
  // shorthand.
  std::string left = flag.shorthand().empty() ? "      " : "  -" + flag.shorthand() + ", ";
  left += "--" + flag.name();
  if (!flag.TypeName().empty()) left += " " + flag.TypeName();
  return left;
}

std::string FlagRight(const Flag& flag) {
  std::string right = flag.usage();
  const std::string& def = flag.default_text();
  // A default is shown only when it differs from the kind's empty value: bool only when "true",
  // string when non-empty and quoted, int64 when not "0", and lists and maps in brackets.
  switch (flag.kind()) {
    case FlagKind::kBool:
      if (def == "true") right += " (default true)";
      break;
    case FlagKind::kString:
      if (!def.empty()) right += " (default \"" + def + "\")";
      break;
    case FlagKind::kInt64:
      if (def != "0") right += " (default " + def + ")";
      break;
    case FlagKind::kStringList:
    case FlagKind::kStringMap:
      if (!def.empty()) right += " (default [" + def + "])";
      break;
  }
  return right;
}

std::string FlagLines(const std::vector<const Flag*>& flags) {
  size_t width = 0;
  // Two passes: the first finds the widest left column, and the second pads every line to it and
  // adds three spaces before the usage.
  for (const Flag* flag : flags) width = std::max(width, FlagLeft(*flag).size());
  std::string out;
  for (const Flag* flag : flags) {
    out += Pad(FlagLeft(*flag), width) + "   " + FlagRight(*flag) + "\n";
  }
  return out;
}

}  // namespace

std::string UsageText(const Command& command) {
  std::vector<const Command*> children = Visible(command);
  std::string out = "Usage:\n";
  if (command.runnable()) {
    // The root's use line is taken as it is, while a subcommand's is prefixed with its parent's
    // command path; " [flags]" is appended unless the line already contains it.
    std::string line =
        command.parent() ? command.parent()->CommandPath() + " " + command.use() : command.use();
    out += "  " + line + (line.find("[flags]") == std::string::npos ? " [flags]" : "") + "\n";
  }
  if (!children.empty()) out += "  " + command.CommandPath() + " [command]\n";
  // A command that neither runs nor has visible children still gets one usage line.
  if (!command.runnable() && children.empty()) out += "  " + command.CommandPath() + " [flags]\n";

  if (!command.aliases().empty()) {
    std::string names = command.Name();
    for (const auto& alias : command.aliases()) names += ", " + alias;
    out += "\nAliases:\n  " + names + "\n";
  }
  if (!command.example().empty()) out += "\nExamples:\n" + command.example() + "\n";

  if (!children.empty()) {
    size_t width = 0;
    for (const Command* c : children) width = std::max(width, c->Name().size());
    // Eleven is the minimum column width, so short names such as "login" still line up with the
    // others.
    width = std::max<size_t>(width, 11);
    if (command.groups().empty()) {
      out += "\nAvailable Commands:\n" + CommandLines(children, width);
    } else {
      // Groups are printed in declaration order, and a group with no visible member prints no
      // title.
      for (const auto& group : command.groups()) {
        std::vector<const Command*> members;
        for (const Command* c : children) {
          if (c->group_id() == group.id) members.push_back(c);
        }
        if (!members.empty()) out += "\n" + group.title + "\n" + CommandLines(members, width);
      }
      std::vector<const Command*> rest;
      for (const Command* c : children) {
        if (c->group_id().empty()) rest.push_back(c);
      }
      if (!rest.empty()) out += "\nAdditional Commands:\n" + CommandLines(rest, width);
    }
  }

  std::vector<const Flag*> local;
  // Local and persistent flags are listed together and sorted by name, so they mix within a single
  // "Flags" section.
  for (const auto& flag : command.Flags().all()) local.push_back(flag.get());
  for (const auto& flag : command.PersistentFlags().all()) local.push_back(flag.get());
  // The parser's own flags, shown like declared ones.
  Flag version(FlagKind::kBool, "version", "", "false", "version for " + command.Name());
  // The version flag is listed only on the root and only when a version is set; both synthetic
  // flags live on the stack and are used before the function returns.
  if (command.parent() == nullptr && !command.version().empty()) local.push_back(&version);
  Flag help(FlagKind::kBool, "help", "h", "false", "help for " + command.Name());
  local.push_back(&help);
  std::sort(local.begin(), local.end(),
            [](const Flag* a, const Flag* b) { return a->name() < b->name(); });
  out += "\nFlags:\n" + FlagLines(local);

  std::vector<const Flag*> inherited = command.InheritedFlags();
  std::sort(inherited.begin(), inherited.end(),
            [](const Flag* a, const Flag* b) { return a->name() < b->name(); });
  // Inherited flags get their own section only when there are any.
  if (!inherited.empty()) out += "\nGlobal Flags:\n" + FlagLines(inherited);

  if (!children.empty()) {
    out += "\nUse \"" + command.CommandPath() +
           " [command] --help\" for more information about a command.\n";
  }
  return out;
}

std::string HelpText(const Command& command) {
  const std::string& about =
      command.long_help().empty() ? command.short_help() : command.long_help();
  std::string out;
  // With no description at all, the text starts directly with "Usage:".
  if (!about.empty()) out += about + "\n\n";
  return out + UsageText(command);
}

}  // namespace orvo::cli
