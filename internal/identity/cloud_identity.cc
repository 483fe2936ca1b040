#include "internal/identity/cloud_identity.h"

#include "internal/aws/cognito_identity.h"
#include "internal/aws/sts.h"
#include "internal/error.h"
#include "internal/identity/browser_sign_in.h"
#include "internal/registry.h"

namespace orvo::identity {
namespace {

std::shared_ptr<const aws::Config> LoadWithCredentials(const aws::Credentials& credentials,
                                                       std::optional<std::string> region,
                                                       const aws::EnvLookup& env) {
  return Step("loading aws config", [&] {
    aws::LoadOptions load;
    load.region = std::move(region);
    load.credentials = aws::StaticCredentialsProvider(credentials);
    return std::make_shared<const aws::Config>(aws::LoadDefaultConfig(load, env));
  });
}

}  // namespace

CloudIdentity::CloudIdentity(Options options) : options_(std::move(options)) {
  if (options_.issuer.empty()) options_.issuer = UserPoolIssuer();
  if (options_.identity_pool_id.empty()) {
    options_.identity_pool_id = Registry::Global().Setting("identity-pool-id");
  }
}

std::shared_ptr<const aws::Config> CloudIdentity::GetAwsConfig(std::stop_token stop,
                                                               std::ostream& out) {
  if (identity_) return identity_;
  const BrowserSignIn sign_in = Step("new oauth", [&] { return options_.sign_in(out); });
  const std::string id_token = Step("get id token", [&] {
    return GetIDToken(stop, sign_in, options_.issuer, options_.validation);
  });
  identity_ = Step("authenticate with identity token",
                   [&] { return AuthenticateWithIdentityToken(id_token); });
  return identity_;
}

std::shared_ptr<const aws::Config> CloudIdentity::AuthenticateWithIdentityToken(
    const std::string& id_token) {
  // The two identity calls are unsigned; the endpoint overrides still apply.
  aws::Config unsigned_config = aws::LoadDefaultConfig({}, options_.env);
  unsigned_config.region = kIdentityRegion;
  unsigned_config.credentials = nullptr;
  aws::CognitoIdentity cognito(std::move(unsigned_config));

  aws::Logins logins{{options_.issuer, id_token}};
  const std::string identity_id =
      Step("calling GetId", [&] { return cognito.GetId(options_.identity_pool_id, logins); });
  const aws::Credentials credentials = Step("calling GetCredentialsForIdentity", [&] {
    return cognito.GetCredentialsForIdentity(identity_id, logins);
  });
  return LoadWithCredentials(credentials, std::nullopt, options_.env);
}

std::shared_ptr<const aws::Config> CloudIdentity::AssumeOutpostSecopsRole(
    std::stop_token stop, const std::string& account, const std::string& region,
    std::ostream& out) {
  auto key = std::make_pair(account, region);
  if (auto it = roles_.find(key); it != roles_.end()) return it->second;

  const std::shared_ptr<const aws::Config> identity =
      Step("get aws config", [&] { return GetAwsConfig(stop, out); });
  // A copy: the shared identity configuration keeps its own region.
  aws::Config sts_config = *identity;
  if (sts_config.region.empty()) sts_config.region = region;
  const aws::Credentials credentials = Step("assume role", [&] {
    return aws::Sts(std::move(sts_config))
        .AssumeRole("arn:aws:iam::" + account + ":role/" + kOperationsRole, kRoleSessionName);
  });
  auto config = LoadWithCredentials(credentials, region, options_.env);
  roles_.emplace(key, config);
  return config;
}

CloudIdentity& ProcessIdentity() {
  static CloudIdentity identity([] {
    CloudIdentity::Options options;
    options.sign_in = NewBrowserSignIn;
    return options;
  }());
  return identity;
}

}  // namespace orvo::identity
