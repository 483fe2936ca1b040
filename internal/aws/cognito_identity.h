// Cognito Identity: exchanging a sign-in's ID token for temporary cloud credentials.
#pragma once

#include <map>
#include <string>

#include "internal/aws/client.h"
#include "internal/aws/credentials.h"

namespace orvo::aws {

// Identity provider name (a user-pool issuer) to the ID token it issued.
using Logins = std::map<std::string, std::string>;

// Both calls are unsigned: the ID tokens in `logins` are the proof. The tokens never reach an
// error text.
class CognitoIdentity {
 public:
  explicit CognitoIdentity(Config config) : client_(std::move(config), kCognitoIdentity) {}

  // The identity identifier of the signed-in user in the pool.
  std::string GetId(const std::string& identity_pool_id, const Logins& logins) const;
  // The identity's temporary credentials; their expiry is not kept.
  Credentials GetCredentialsForIdentity(const std::string& identity_id, const Logins& logins) const;

 private:
  Client client_;
};

}  // namespace orvo::aws
