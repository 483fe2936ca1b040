// Random identifiers.
#pragma once

#include <string>

namespace orvo::utils {

// A new random version 4 UUID in its 36-character form.
std::string NewUuid();

}  // namespace orvo::utils
