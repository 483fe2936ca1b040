// Unguessable values of the browser sign-in: the state value and the PKCE pair (RFC 7636, S256).
#pragma once

#include <cstddef>
#include <string>

namespace orvo::auth {

// `bytes` random bytes from the system's generator, base64url-encoded without padding. Throws
// orvo::Error when the generator fails.
std::string RandomUrlSafe(size_t bytes);

// base64url without padding of the SHA-256 of `verifier`: the S256 code challenge.
std::string CodeChallenge(const std::string& verifier);

struct Pkce {
  std::string verifier;   // 43 characters of the unreserved set
  std::string challenge;  // CodeChallenge(verifier)
};
Pkce MakePkce();

}  // namespace orvo::auth
