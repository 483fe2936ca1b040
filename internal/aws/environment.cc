/*
 * Wraps the process environment as an EnvLookup that reports a set but empty variable as nothing,
 * the same as an unset one.
 */
#include "internal/aws/environment.h"

#include "internal/process_env.h"

namespace orvo::aws {

EnvLookup ProcessEnv() {
  return [](const std::string& name) -> std::optional<std::string> {
    std::optional<std::string> value = orvo::ProcessEnv(name);
    if (value && value->empty()) return std::nullopt;
    return value;
  };
}

}  // namespace orvo::aws
