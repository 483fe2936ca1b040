// The per-process command context object: the sign-in and the source of every connection.
// Handlers find it in their command's context under the key "config".
#pragma once

#include <any>
#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace orvo {

inline constexpr const char* kConfigKey = "config";

class Config {
 public:
  // Puts this Config into a command context's values under "config".
  void Inject(std::map<std::string, std::any>& values);
  // The process's standard output.
  std::ostream& Stdout();
};

// The Config of a command context, or a fresh one when the context holds none.
std::shared_ptr<Config> ConfigFrom(const std::map<std::string, std::any>& values);

}  // namespace orvo
