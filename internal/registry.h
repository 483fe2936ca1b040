// The process-wide configuration registry. A key's value comes from, in this order: a value the
// program set, the flag of that name when it was given, the environment variable of the
// automatic rule (prefix + "_" + key in upper case, hyphens and dots kept), the key's bound
// environment variables in binding order, the flag's default. Keys compare without case; an
// environment variable that is set but empty counts as unset. Safe for concurrent use: every
// method holds the registry's one lock while it runs (reindex and deploy tasks set and read
// connection entries at once), so a flag binding's callbacks must not call back into it.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvo {

class Registry {
 public:
  using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

  // What the registry needs of a bound flag.
  struct FlagBinding {
    std::function<bool()> given;
    std::function<std::string()> value;
    std::string default_value;
  };

  explicit Registry(EnvLookup env = nullptr);

  // The process-wide registry.
  static Registry& Global();

  void SetEnvPrefix(const std::string& prefix);
  void AutomaticEnv();
  void BindFlag(const std::string& key, FlagBinding flag);
  void BindEnv(const std::string& key, std::vector<std::string> names);

  // A value set by the program; it beats every other source.
  void Set(const std::string& key, std::any value);
  // Drops the program-set values whose keys start with `prefix` (compared without case). They are
  // destroyed before it returns, outside the registry's lock.
  void UnsetPrefix(const std::string& prefix);

  // The value as the lookup order finds it: a program-set value as it was stored, any other
  // source as a std::string; nothing when no source has one.
  std::optional<std::any> Get(const std::string& key) const;
  // The value as text: program-set strings as they are, other program-set values as empty.
  std::string GetString(const std::string& key) const;
  // True for "1", "t", "T", "TRUE", "true" and "True"; a program-set bool as it is.
  bool GetBool(const std::string& key) const;

  // The built-in default of a setting, or the setting's value from the registry when one is
  // set (used for host names, sign-in origin and the like).
  std::string Setting(const std::string& key) const;

  // Drops every value and binding; for tests.
  void Reset();

 private:
  std::optional<std::string> Env(const std::string& name) const;

  mutable std::mutex mutex_;
  EnvLookup env_;
  std::string prefix_;
  bool automatic_env_ = false;
  std::map<std::string, std::any> set_;
  std::map<std::string, FlagBinding> flags_;
  std::map<std::string, std::vector<std::string>> env_bindings_;
};

bool ParseBool(const std::string& text);

}  // namespace orvo
