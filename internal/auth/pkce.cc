/*
 * Makes the browser sign-in's random values: system random bytes as base64url text, and a verifier
 * drawn that way and paired with its SHA-256 challenge.
 */
#include "internal/auth/pkce.h"

#include <openssl/rand.h>

#include "internal/encoding/base64.h"
#include "internal/encoding/sha256.h"
#include "internal/error.h"

namespace orvo::auth {
std::string RandomUrlSafe(size_t bytes) {
  std::string random(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(random.data()), static_cast<int>(bytes)) != 1) {
    throw Error("random: the system's generator failed");
  }
  return encoding::Base64UrlEncode(random);
}

std::string CodeChallenge(const std::string& verifier) {
  return encoding::Base64UrlEncode(encoding::Sha256(verifier));
}

Pkce MakePkce() {
  // 32 bytes encode to 43 base64url characters without padding, since 32 × 4 / 3 rounds up to 43.
  std::string verifier = RandomUrlSafe(32);
  return {verifier, CodeChallenge(verifier)};
}

}  // namespace orvo::auth
