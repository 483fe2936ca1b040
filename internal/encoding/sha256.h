// SHA-256 digests.
#pragma once

#include <string>
#include <string_view>

namespace orvo::encoding {

// The 32-byte digest. Throws orvo::Error when the crypto library fails.
std::string Sha256(std::string_view data);
// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view data);

}  // namespace orvo::encoding
