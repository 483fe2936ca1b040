#include "internal/config.h"

#include <iostream>

namespace orvo {

void Config::Inject(std::map<std::string, std::any>& values) {
  // The context does not own the Config; its creator keeps it alive for the process.
  values[kConfigKey] = std::shared_ptr<Config>(this, [](Config*) {});
}

std::ostream& Config::Stdout() { return std::cout; }

std::shared_ptr<Config> ConfigFrom(const std::map<std::string, std::any>& values) {
  if (auto it = values.find(kConfigKey); it != values.end()) {
    if (auto* config = std::any_cast<std::shared_ptr<Config>>(&it->second)) return *config;
  }
  return std::make_shared<Config>();
}

}  // namespace orvo
