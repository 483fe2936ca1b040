/*
 * Generates version 4 UUIDs from OpenSSL random bytes and renders any 16 bytes as hyphenated
 * lower-case hex.
 */
#include "internal/utils/uuid.h"

#include <openssl/rand.h>

#include <array>

#include "internal/error.h"

namespace orvo::utils {

std::string NewUuid() {
  std::array<uint8_t, 16> bytes;
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw Error("uuid: no random bytes");
  }
  bytes[6] = (bytes[6] & 0x0f) | 0x40;  // version 4
  bytes[8] = (bytes[8] & 0x3f) | 0x80;  // RFC 4122 variant
  return UuidText(bytes);
}

std::string UuidText(const std::array<uint8_t, 16>& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(36, '-');
  size_t at = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The text starts as all dashes, so skipping one position before bytes 4, 6, 8 and 10 leaves
    // the dashes in place: 8-4-4-4-12 in 36 characters.
    if (i == 4 || i == 6 || i == 8 || i == 10) ++at;  // the dashes
    text[at++] = kHex[bytes[i] >> 4];
    text[at++] = kHex[bytes[i] & 0xf];
  }
  return text;
}

}  // namespace orvo::utils
