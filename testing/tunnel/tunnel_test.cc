/*
 * Sets up the fakes that a tunnel test runs against and starts orvo. StartFakes must run first. It
 * creates the agent, starts the platform with the method answers, signs an id token, and gives the
 * fake cloud its identity, role, parameter and session answers. It returns the environment that
 * points orvo at all of them. StartTunnel and Flags rely on what it created.
 */
#include "testing/tunnel/tunnel_test.h"

#include <chrono>

namespace orvo::testing_support {

using nlohmann::json;

namespace {

constexpr const char* kAccount = "222222222222";

}  // namespace

Env TunnelTest::StartFakes(const std::vector<std::string>& agent_flags, json methods) {
  agent_ = std::make_unique<fakeagent::FakeAgent>(agent_flags);
  // A caller's own outpost answer is kept. Only when it is absent is a default added, naming op1
  // in eu-west-1 under kAccount.
  if (!methods.contains(kOutpostGet)) {
    methods[kOutpostGet] = {
        {"response",
         {{"outpost",
           {{"id", "op1"}, {"aws_region", "eu-west-1"}, {"aws_account_id", kAccount}}}}}};
  }
  StartPlatform(json{{"methods", methods}}.dump());
  // The id token and the stored token share this one expiry, an hour ahead, so neither expires
  // during a test.
  auto expiry = std::chrono::system_clock::now() + std::chrono::hours(1);
  std::string id_token =
      key_set_.Sign({{"alg", "RS256"}, {"kid", "key-1"}},
                    {{"sub", "operator"}, {"exp", std::chrono::system_clock::to_time_t(expiry)}});
  std::string issuer = key_set_.issuer();
  cloud_ = std::make_unique<fakeaws::FakeAws>(
      json{{"identity",
            {{"identity_id", "eu-central-1:1111"},
             {"pool_id", "eu-central-1:pool"},
             {"logins", {{issuer, id_token}}}}},
           {"roles",
            {{std::string("arn:aws:iam::") + kAccount + ":role/GlobalIdentityPoolSecops",
              {{"AccessKeyId", "ASIAROLE"},
               {"SecretAccessKey", "role-secret"},
               {"SessionToken", "role-session-token"}}}}},
           {"parameters", {{"/bastion/instance-id", "i-0bastion"}}},
           {"session",
            {{"SessionId", "orvo-session"},
             {"StreamUrl", SessionStreamUrl()},
             {"TokenValue", "session-token-value"}}}});
  // One trust file for the key set's server and the agent's.
  WriteFile(home() / "cas.pem", key_set_.Options().https.ca_pem + agent_->ca_pem());
  // The stored expiry is the same instant as the token's exp claim, but in nanoseconds since the
  // epoch, whereas exp is in seconds.
  Env env = BrowserSignIn(auth::StoredToken{
      .access_token = "access",
      .id_token = id_token,
      .expiry =
          std::chrono::duration_cast<std::chrono::nanoseconds>(expiry.time_since_epoch()).count()});
  env.merge(Env{{"ORVO_OUTPOST", "op1"},
                {"SSL_CERT_FILE", (home() / "cas.pem").string()},
                {"ORVO_USER-POOL-HOST", issuer.substr(0, issuer.find('/'))},
                {"ORVO_USER-POOL-ID", "pool"},
                {"ORVO_IDENTITY-POOL-ID", "eu-central-1:pool"},
                {"AWS_ENDPOINT_URL", cloud_->url()},
                {"AWS_CONFIG_FILE", (home() / "aws-config").string()},
                {"AWS_SHARED_CREDENTIALS_FILE", (home() / "aws-credentials").string()}});
  return env;
}

std::unique_ptr<BackgroundProcess> TunnelTest::StartTunnel(const std::vector<std::string>& args,
                                                           const Env& env) {
  auto orvo = StartOrvo(args, env);
  // Reads lines until one starts with "Listening on " or ReadLine gives nullopt. The process is
  // returned in both cases.
  while (std::optional<std::string> line = orvo->ReadLine()) {
    if (line->starts_with("Listening on ")) break;
  }
  return orvo;
}

std::vector<uint32_t> TunnelTest::Flags() {
  std::vector<uint32_t> flags;
  // The flag values in the order the agent recorded them. This needs agent_, which only StartFakes
  // creates.
  for (const auto& event : agent_->Events("flag")) flags.push_back(event["value"]);
  return flags;
}

}  // namespace orvo::testing_support
