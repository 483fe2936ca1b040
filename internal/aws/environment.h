// The environment seam of the cloud layer, so tests can give the variables it reads.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace orvo::aws {

// The value of a variable; nothing when unset. A variable that is set but empty counts as unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// Reads the process environment.
EnvLookup ProcessEnv();

}  // namespace orvo::aws
