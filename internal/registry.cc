/*
 * Keeps configuration values behind one mutex and answers each lookup in a fixed order: a value
 * the program set, a given flag, the automatic environment variable, the bound variables, and last
 * the flag's default. Keys are stored and looked up in lower case, the automatic variable name in
 * upper case. Setting adds the built-in table as a final fallback.
 */
#include "internal/registry.h"

#include "internal/ascii.h"
#include "internal/process_env.h"
#include "orvo/builtin_settings.h"

namespace orvo {

// Only these six spellings count as true; anything else, "" or "yes" included, is false.
bool ParseBool(const std::string& text) {
  return text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" ||
         text == "True";
}

// With no lookup given, the process environment is read through ProcessEnv.
Registry::Registry(EnvLookup env) : env_(env ? std::move(env) : EnvLookup(ProcessEnv)) {}

Registry& Registry::Global() {
  static Registry registry;
  return registry;
}

void Registry::SetEnvPrefix(const std::string& prefix) {
  std::lock_guard lock(mutex_);
  prefix_ = AsciiUpper(prefix);
}

void Registry::AutomaticEnv() {
  std::lock_guard lock(mutex_);
  automatic_env_ = true;
}

void Registry::BindFlag(const std::string& key, FlagBinding flag) {
  std::lock_guard lock(mutex_);
  flags_[AsciiLower(key)] = std::move(flag);
}

void Registry::BindEnv(const std::string& key, std::vector<std::string> names) {
  std::lock_guard lock(mutex_);
  env_bindings_[AsciiLower(key)] = std::move(names);
}

void Registry::Set(const std::string& key, std::any value) {
  std::lock_guard lock(mutex_);
  set_[AsciiLower(key)] = std::move(value);
}

void Registry::UnsetPrefix(const std::string& prefix) {
  // `dropped` lives outside the locked block, so the removed values are destroyed after the lock
  // is released.
  std::map<std::string, std::any> dropped;
  {
    std::lock_guard lock(mutex_);
    const std::string start = AsciiLower(prefix);
    // The map is sorted, so keys with the prefix are contiguous from lower_bound: "grpc.conn."
    // takes "grpc.conn.x" and stops at "grpc.connx", since '.' sorts before 'x'.
    auto first = set_.lower_bound(start);
    auto last = first;
    while (last != set_.end() && last->first.starts_with(start)) ++last;
    dropped.insert(std::make_move_iterator(first), std::make_move_iterator(last));
    set_.erase(first, last);
  }
}

std::optional<std::string> Registry::Env(const std::string& name) const {
  auto value = env_(name);
  // A variable that is set but empty is treated as unset, so the lookup moves on to the next
  // source.
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::optional<std::any> Registry::Get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const std::string k = AsciiLower(key);
  if (auto it = set_.find(k); it != set_.end()) return it->second;
  auto flag = flags_.find(k);
  if (flag != flags_.end() && flag->second.given()) return std::any(flag->second.value());
  if (automatic_env_) {
    // Example: prefix "ORVO" and key "client-id" give "ORVO_CLIENT-ID"; with no prefix the name is
    // "CLIENT-ID".
    std::string name = prefix_.empty() ? AsciiUpper(k) : prefix_ + "_" + AsciiUpper(k);
    if (auto value = Env(name)) return std::any(*value);
  }
  if (auto bound = env_bindings_.find(k); bound != env_bindings_.end()) {
    for (const auto& name : bound->second) {
      if (auto value = Env(name)) return std::any(*value);
    }
  }
  // The default is reached only for a bound flag that was not given and with no environment value.
  if (flag != flags_.end()) return std::any(flag->second.default_value);
  return std::nullopt;
}

std::string Registry::GetString(const std::string& key) const {
  auto value = Get(key);
  if (!value) return "";
  // any_cast on a pointer gives null for another type, so a program-set non-string reads as "".
  if (auto* text = std::any_cast<std::string>(&*value)) return *text;
  return "";
}

bool Registry::GetBool(const std::string& key) const {
  auto value = Get(key);
  if (!value) return false;
  if (auto* flag = std::any_cast<bool>(&*value)) return *flag;
  if (auto* text = std::any_cast<std::string>(&*value)) return ParseBool(*text);
  return false;
}

std::string Registry::Setting(const std::string& key) const {
  // An empty value from the registry falls through to builtin::kSettings, whose keys are matched
  // without case.
  if (auto value = GetString(key); !value.empty()) return value;
  for (const auto& setting : builtin::kSettings) {
    if (AsciiEqualsIgnoringCase(setting.key, key)) return setting.value;
  }
  return "";
}

void Registry::Reset() {
  std::lock_guard lock(mutex_);
  set_.clear();
  flags_.clear();
  env_bindings_.clear();
  prefix_.clear();
  automatic_env_ = false;
}

}  // namespace orvo
