// The cloud identity of the signed-in user: the ID token exchanged at the identity pool for
// temporary credentials, and the operations role assumed with them in an outpost's account.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <stop_token>
#include <string>
#include <utility>

#include "internal/aws/config.h"
#include "internal/aws/environment.h"
#include "internal/identity/id_token.h"

namespace orvo::identity {

inline constexpr const char* kOperationsRole = "GlobalIdentityPoolSecops";
inline constexpr const char* kRoleSessionName = "orvo";
inline constexpr const char* kIdentityRegion = "eu-central-1";

// Makes the browser sign-in of this process, printing its lines to `out`. Throws orvo::Error
// when the token state file cannot be used.
using SignInFactory = std::function<BrowserSignIn(std::ostream& out)>;

// Holds the two caches. Filled from one task at a time; they keep only successes and are never
// emptied.
class CloudIdentity {
 public:
  struct Options {
    SignInFactory sign_in;
    std::string identity_pool_id;  // empty: the "identity-pool-id" setting
    std::string issuer;            // empty: UserPoolIssuer()
    aws::EnvLookup env = aws::ProcessEnv();
    ValidationOptions validation = {};
  };

  // Empty identifiers are taken from the settings here, once.
  explicit CloudIdentity(Options options);

  // The identity configuration, the same object on every call once one succeeded; its region
  // comes from the default chain. Callers that need another region copy it. Throws orvo::Error
  // ("new oauth: %w", "get id token: %w", "authenticate with identity token: %w").
  std::shared_ptr<const aws::Config> GetAwsConfig(std::stop_token stop, std::ostream& out);

  // A configuration with the operations role's credentials in `account`, for `region`; cached by
  // account and region. The role is assumed in the identity configuration's region, or in
  // `region` when the default chain has none. Throws orvo::Error ("get aws config: %w",
  // "assume role: %w", "loading aws config: %w").
  std::shared_ptr<const aws::Config> AssumeOutpostSecopsRole(std::stop_token stop,
                                                             const std::string& account,
                                                             const std::string& region,
                                                             std::ostream& out);

 private:
  std::shared_ptr<const aws::Config> AuthenticateWithIdentityToken(const std::string& id_token);

  Options options_;
  std::shared_ptr<const aws::Config> identity_;
  std::map<std::pair<std::string, std::string>, std::shared_ptr<const aws::Config>> roles_;
};

// The process's caches, signing in through the browser.
CloudIdentity& ProcessIdentity();

}  // namespace orvo::identity
