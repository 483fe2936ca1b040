// The browser sign-in's ID token: judging a stored one and getting a usable one.
#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>

#include "internal/identity/https_get.h"

namespace orvo::identity {

struct ValidationOptions {
  std::function<std::chrono::system_clock::time_point()> now = std::chrono::system_clock::now;
  HttpsOptions https = {};
};

// Checks the signature (RS256, RS384 or RS512, with the key of the token's "kid" in the issuer's
// key set, fetched on every call) and the "exp" and "nbf" claims without leeway; no other claim.
// Returns false for an expired token. Throws orvo::Error ("parsing token: %w") for any other
// failure. No text quotes the token.
bool IsIDTokenValid(std::stop_token stop, const std::string& token, const std::string& issuer,
                    const ValidationOptions& options = {});

// What GetIDToken needs of the browser sign-in, so this library does not depend on it.
struct BrowserSignIn {
  // The "id_token" of the stored token, empty when there is none.
  std::function<std::string()> stored_id_token;
  // Runs the browser flow and returns the "id_token" of the new token. Throws orvo::Error.
  std::function<std::string(std::stop_token)> reauthenticate;
};

// "<user-pool-host>/<user-pool-id>" from the built-in settings: the ID tokens' issuer and the
// provider name the identity pool knows them by.
std::string UserPoolIssuer();

// The stored ID token when `issuer` judges it valid, else one from a new browser sign-in; the
// refresh token is never used for it. Throws orvo::Error ("id token validation: %w",
// "re-authentication: %w").
std::string GetIDToken(std::stop_token stop, const BrowserSignIn& sign_in,
                       const std::string& issuer, const ValidationOptions& options = {});

}  // namespace orvo::identity
