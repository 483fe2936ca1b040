// Random identifiers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace orvo::utils {

// A new random version 4 UUID in its 36-character form.
std::string NewUuid();

// The 36-character form of a UUID's 16 bytes: lower-case hexadecimal, grouped 8-4-4-4-12.
std::string UuidText(const std::array<uint8_t, 16>& bytes);

}  // namespace orvo::utils
