/*
 * Exchanges sign-in ID tokens for a Cognito identity, then for that identity's temporary
 * credentials. Both are JSON calls made through CallJson on the one client this object holds. Both
 * calls are sent unsigned, and every token value in the logins map is handed over as a secret for
 * the call. The identity identifier GetId returns is what GetCredentialsForIdentity takes.
 */
#include "internal/aws/cognito_identity.h"

#include "internal/aws/json_protocol.h"
#include "internal/encoding/json.h"
#include "internal/error.h"

namespace orvo::aws {
namespace {

// Lists only the token values as secrets, not the provider names that key them, and turns off
// signing for the call.
CallOptions Unsigned(const Logins& logins) {
  CallOptions options{.sign = false, .secrets = {}};
  for (const auto& [provider, token] : logins) options.secrets.push_back(token);
  return options;
}

}  // namespace

std::string CognitoIdentity::GetId(const std::string& identity_pool_id,
                                   const Logins& logins) const {
  nlohmann::json answer =
      CallJson(client_, "GetId", {{"IdentityPoolId", identity_pool_id}, {"Logins", logins}},
               Unsigned(logins));
  std::string id = encoding::JsonString(answer, "IdentityId");
  // An empty IdentityId is turned into an error here, so a caller never passes an empty identifier
  // on to the next call.
  if (id.empty()) throw Error(client_.Describe("GetId") + ": answer has no IdentityId");
  return id;
}

Credentials CognitoIdentity::GetCredentialsForIdentity(const std::string& identity_id,
                                                       const Logins& logins) const {
  nlohmann::json answer =
      CallJson(client_, "GetCredentialsForIdentity",
               {{"IdentityId", identity_id}, {"Logins", logins}}, Unsigned(logins));
  const nlohmann::json& fields = encoding::JsonMember(answer, "Credentials");
  Credentials credentials{encoding::JsonString(fields, "AccessKeyId"),
                          encoding::JsonString(fields, "SecretKey"),
                          encoding::JsonString(fields, "SessionToken")};
  // The session token is not checked because long-term keys leave it empty; only the key
  // identifier and the secret must be present.
  if (credentials.access_key_id.empty() || credentials.secret_access_key.empty()) {
    throw Error(client_.Describe("GetCredentialsForIdentity") + ": answer has no credentials");
  }
  return credentials;
}

}  // namespace orvo::aws
