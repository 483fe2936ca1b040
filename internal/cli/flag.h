// Flags of a command: declared with a type, parsed from the command line as text, read typed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvo::cli {

enum class FlagKind { kBool, kString, kStringList, kStringMap, kInt64 };

class Flag {
 public:
  Flag(FlagKind kind, std::string name, std::string shorthand, std::string default_text,
       std::string usage);

  FlagKind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  const std::string& shorthand() const { return shorthand_; }
  const std::string& usage() const { return usage_; }
  const std::string& default_text() const { return default_text_; }
  bool required() const { return required_; }
  bool changed() const { return !values_.empty(); }

  // Records one occurrence on the command line; throws orvo::Error for a malformed value.
  void Add(const std::string& value);
  void Reset() { values_.clear(); }

  // The value as text: the last occurrence, or the default; lists joined with ",".
  std::string Text() const;
  bool Bool() const;
  std::string String() const;
  std::vector<std::string> StringList() const;
  std::map<std::string, std::string> StringMap() const;
  int64_t Int64() const;

  // The type word shown in help ("string", "strings", "stringToString", "int"); empty for bool.
  std::string TypeName() const;

 private:
  friend class FlagSet;
  FlagKind kind_;
  std::string name_;
  std::string shorthand_;
  std::string default_text_;
  std::string usage_;
  bool required_ = false;
  std::vector<std::string> values_;
};

class FlagSet {
 public:
  Flag& Bool(const std::string& name, const std::string& shorthand, bool value,
             const std::string& usage);
  Flag& String(const std::string& name, const std::string& shorthand, const std::string& value,
               const std::string& usage);
  Flag& StringList(const std::string& name, const std::string& shorthand,
                   const std::vector<std::string>& value, const std::string& usage);
  Flag& StringMap(const std::string& name, const std::string& shorthand,
                  const std::map<std::string, std::string>& value, const std::string& usage);
  Flag& Int64(const std::string& name, const std::string& shorthand, int64_t value,
              const std::string& usage);
  void MarkRequired(const std::string& name);

  Flag* Find(const std::string& name) const;
  const std::vector<std::unique_ptr<Flag>>& all() const { return flags_; }

 private:
  Flag& Add(std::unique_ptr<Flag> flag);
  std::vector<std::unique_ptr<Flag>> flags_;
};

}  // namespace orvo::cli
