/*
 * Builds a Probe whose getenv looks names up in a copy of `env` moved into the lambda and gives
 * nullopt for any absent name. Its is_terminal is the given function, and its size is always
 * nullopt.
 */
#include "testing/termprobe/fixed_probe.h"

#include <optional>
#include <utility>

namespace orvo::testing_support {

ui::term::Probe FixedProbe(std::map<std::string, std::string> env,
                           std::function<bool(int fd)> is_terminal) {
  ui::term::Probe probe;
  probe.getenv = [env = std::move(env)](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  probe.is_terminal = std::move(is_terminal);
  probe.size = [](int) -> std::optional<ui::term::Size> { return std::nullopt; };
  return probe;
}

}  // namespace orvo::testing_support
