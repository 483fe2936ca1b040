/*
 * Keeps flag values as the texts given on the command line and converts them only when they are
 * read. Add validates each occurrence by kind and appends it; readers take the last occurrence or,
 * when there is none, the default text, except string lists and maps, which merge every
 * occurrence. FlagSet turns each typed default into that same default text, so defaults and
 * command-line values share one parse. A flag counts as changed once any occurrence has been
 * recorded.
 */
#include "internal/cli/flag.h"

#include <charconv>
#include <optional>

#include "internal/error.h"
#include "internal/registry.h"

namespace orvo::cli {
namespace {

// Empty text gives no parts, but empty pieces between or after commas are kept: "a," gives
// {"a",""}. On the last piece comma is npos, and the huge length makes substr take the rest.
std::vector<std::string> SplitComma(const std::string& text) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  // The separator depends on out being empty, so an empty first part leaves no leading comma: {"",
  // "b"} joins to "b".
  for (const auto& part : parts) out += (out.empty() ? "" : ",") + part;
  return out;
}

std::string MapText(const std::map<std::string, std::string>& map) {
  std::string out;
  for (const auto& [key, value] : map) out += (out.empty() ? "" : ",") + key + "=" + value;
  return out;
}

std::optional<int64_t> ParseInt64(const std::string& text) {
  int64_t value = 0;
  // The whole text must be consumed, so "12x" and " 5" are rejected; std::from_chars also rejects
  // a leading "+" and reports values outside int64 as an error.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

bool IsBoolText(const std::string& text) {
  static const char* kWords[] = {"1", "t", "T", "TRUE",  "true",  "True",
                                 "0", "f", "F", "FALSE", "false", "False"};
  for (const char* word : kWords) {
    if (text == word) return true;
  }
  return false;
}

}  // namespace

Flag::Flag(FlagKind kind, std::string name, std::string shorthand, std::string default_text,
           std::string usage)
    : kind_(kind),
      name_(std::move(name)),
      shorthand_(std::move(shorthand)),
      default_text_(std::move(default_text)),
      usage_(std::move(usage)) {}

// A failed check throws before the push, so a rejected value leaves values_ unchanged. String and
// list kinds accept any text, including empty.
void Flag::Add(const std::string& value) {
  auto invalid = [&](const std::string& why) {
    throw Error("invalid argument \"" + value + "\" for \"" +
                (shorthand_.empty() ? "" : "-" + shorthand_ + ", ") + "--" + name_ +
                "\" flag: " + why);
  };
  switch (kind_) {
    case FlagKind::kBool:
      if (!IsBoolText(value)) invalid("not a boolean");
      break;
    case FlagKind::kInt64:
      if (!ParseInt64(value)) invalid("not an integer");
      break;
    case FlagKind::kStringMap:
      // For maps, every comma-separated item must contain "=": "a=1,b" fails on "b".
      if (value.empty()) invalid(" must be formatted as key=value");
      for (const auto& item : SplitComma(value)) {
        if (item.find('=') == std::string::npos) invalid(item + " must be formatted as key=value");
      }
      break;
    default:
      break;
  }
  values_.push_back(value);
}

// Lists and maps show every occurrence merged, and a bool is written as "true" or "false" whatever
// spelling was given.
std::string Flag::Text() const {
  switch (kind_) {
    case FlagKind::kStringList:
      return Join(StringList());
    case FlagKind::kStringMap:
      return MapText(StringMap());
    case FlagKind::kBool:
      return Bool() ? "true" : "false";
    default:
      return values_.empty() ? default_text_ : values_.back();
  }
}

bool Flag::Bool() const { return ParseBool(values_.empty() ? default_text_ : values_.back()); }

std::string Flag::String() const { return values_.empty() ? default_text_ : values_.back(); }

// Occurrences are concatenated and the default is used only when none was given: "--tag a,b --tag
// c" yields {"a","b","c"}.
std::vector<std::string> Flag::StringList() const {
  if (values_.empty()) return SplitComma(default_text_);
  std::vector<std::string> all;
  for (const auto& value : values_) {
    for (auto& part : SplitComma(value)) all.push_back(std::move(part));
  }
  return all;
}

// Later occurrences overwrite earlier keys: "a=1" then "a=2,b=3" yields {a:2, b:3}. Items without
// "=" are skipped; only a default text can hold one, since Add rejects them.
std::map<std::string, std::string> Flag::StringMap() const {
  std::map<std::string, std::string> map;
  auto add = [&](const std::string& text) {
    for (const auto& item : SplitComma(text)) {
      size_t eq = item.find('=');
      if (eq != std::string::npos) map[item.substr(0, eq)] = item.substr(eq + 1);
    }
  };
  if (values_.empty()) {
    add(default_text_);
  } else {
    for (const auto& value : values_) add(value);
  }
  return map;
}

int64_t Flag::Int64() const {
  // Values from Add have already parsed, so the fallback 0 is reached only through a default text
  // that does not parse.
  return ParseInt64(values_.empty() ? default_text_ : values_.back()).value_or(0);
}

std::string Flag::TypeName() const {
  switch (kind_) {
    case FlagKind::kBool:
      return "";
    case FlagKind::kString:
      return "string";
    case FlagKind::kStringList:
      return "strings";
    case FlagKind::kStringMap:
      return "stringToString";
    case FlagKind::kInt64:
      return "int";
  }
  // Reached only for a kind value outside the enumerators.
  return "";
}

Flag& FlagSet::Add(std::unique_ptr<Flag> flag) {
  flags_.push_back(std::move(flag));
  return *flags_.back();
}

Flag& FlagSet::Bool(const std::string& name, const std::string& shorthand, bool value,
                    const std::string& usage) {
  return Add(
      std::make_unique<Flag>(FlagKind::kBool, name, shorthand, value ? "true" : "false", usage));
}

Flag& FlagSet::String(const std::string& name, const std::string& shorthand,
                      const std::string& value, const std::string& usage) {
  return Add(std::make_unique<Flag>(FlagKind::kString, name, shorthand, value, usage));
}

Flag& FlagSet::StringList(const std::string& name, const std::string& shorthand,
                          const std::vector<std::string>& value, const std::string& usage) {
  // The default list is stored as comma-joined text, which StringList splits again when no value
  // was given.
  return Add(std::make_unique<Flag>(FlagKind::kStringList, name, shorthand, Join(value), usage));
}

Flag& FlagSet::StringMap(const std::string& name, const std::string& shorthand,
                         const std::map<std::string, std::string>& value,
                         const std::string& usage) {
  return Add(std::make_unique<Flag>(FlagKind::kStringMap, name, shorthand, MapText(value), usage));
}

Flag& FlagSet::Int64(const std::string& name, const std::string& shorthand, int64_t value,
                     const std::string& usage) {
  return Add(
      std::make_unique<Flag>(FlagKind::kInt64, name, shorthand, std::to_string(value), usage));
}

void FlagSet::MarkRequired(const std::string& name) {
  // Only this set is searched, and an unknown name is ignored without error.
  if (Flag* flag = Find(name)) flag->required_ = true;
}

Flag* FlagSet::Find(const std::string& name) const {
  // A linear scan, so with duplicate names the earliest added flag wins.
  for (const auto& flag : flags_) {
    if (flag->name() == name) return flag.get();
  }
  return nullptr;
}

}  // namespace orvo::cli
