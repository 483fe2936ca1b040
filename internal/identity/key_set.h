// The issuer's JSON Web Key set and the public keys in it.
#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <stop_token>
#include <string>

#include "internal/identity/https_get.h"

namespace orvo::identity {

using PublicKey = std::shared_ptr<EVP_PKEY>;

// "https://<issuer host and path>/.well-known/jwks.json"; an issuer given with its scheme keeps it.
std::string KeySetUrl(const std::string& issuer);

// A key set holds a few keys of a few hundred bytes each; one far larger is not read into memory.
inline constexpr size_t kMaxKeySetBytes = 1 << 20;

// Fetches and parses the key set; nothing is cached. Throws orvo::Error ("fetching jwk set: %w"),
// also for an answer longer than kMaxKeySetBytes.
nlohmann::json FetchKeySet(const std::string& issuer, std::stop_token stop,
                           const HttpsOptions& options);

// The key of the set whose "kid" is `kid`: its RSA public key, or null for a key of another type
// (which then fails the signature check). Throws orvo::Error ("unable to find key ID: %s") when
// no key has that identifier, and for an RSA key whose modulus or exponent cannot be read.
PublicKey FindKey(const nlohmann::json& key_set, const std::string& kid);

}  // namespace orvo::identity
