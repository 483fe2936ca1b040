// The identity exchange and the operations role end to end against testing/fakeaws.
#include "internal/identity/cloud_identity.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "internal/error.h"
#include "internal/tunnel/start_session.h"
#include "testing/fakeaws/fakeaws.h"
#include "testing/matchers/error_text.h"

namespace orvo::identity {
namespace {

using ::orvo::testing_support::ThrowsErrorText;
using ::testing::AllOf;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

using nlohmann::json;

const char* kIssuer = "issuer.example/pool";
const char* kPool = "eu-central-1:pool";

json Data() {
  json roles;
  for (const char* account : {"111111111111", "222222222222"}) {
    roles[std::string("arn:aws:iam::") + account + ":role/GlobalIdentityPoolSecops"] = {
        {"AccessKeyId", std::string("ASIAROLE") + account},
        {"SecretAccessKey", "role-secret"},
        {"SessionToken", "role-session-token"}};
  }
  return {{"identity",
           {{"identity_id", "eu-central-1:1111"},
            {"pool_id", kPool},
            {"logins", {{kIssuer, "the-id-token"}}}}},
          {"roles", roles},
          {"parameters", {{"/bastion/instance-id", "i-0bastion"}}},
          {"session",
           {{"SessionId", "orvo-1"},
            {"StreamUrl", "wss://ssmmessages.example/v1/data-channel/orvo-1"},
            {"TokenValue", "stream-token"}}}};
}

class CloudIdentityTest : public ::testing::Test {
 protected:
  CloudIdentity Make(std::map<std::string, std::string> env, SignInFactory factory = nullptr) {
    env["AWS_ENDPOINT_URL"] = fake_.url();
    env["AWS_CONFIG_FILE"] = "/nonexistent/config";
    env["AWS_SHARED_CREDENTIALS_FILE"] = "/nonexistent/credentials";
    CloudIdentity::Options options;
    options.sign_in = factory ? factory : [this](std::ostream&) {
      ++sign_ins_;
      return BrowserSignIn{[] { return std::string(); },
                           [](std::stop_token) { return std::string("the-id-token"); }};
    };
    options.identity_pool_id = kPool;
    options.issuer = kIssuer;
    options.env = [env](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      return it == env.end() ? std::nullopt : std::optional(it->second);
    };
    return CloudIdentity(std::move(options));
  }

  fakeaws::FakeAws fake_{Data()};
  int sign_ins_ = 0;
  std::ostringstream out_;
};

TEST_F(CloudIdentityTest, IdentityIsExchangedOnceAndShared) {
  CloudIdentity identity = Make({{"AWS_REGION", "us-east-1"}});
  auto first = identity.GetAwsConfig({}, out_);
  auto second = identity.GetAwsConfig({}, out_);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->region, "us-east-1");  // from the default chain, not the pool's region
  EXPECT_EQ(first->credentials->Retrieve().access_key_id, "ASIAIDENTITY");
  EXPECT_EQ(sign_ins_, 1);
  EXPECT_EQ(fake_.Requests("GetId").size(), 1u);
  EXPECT_EQ(fake_.Requests("GetCredentialsForIdentity").size(), 1u);
}

TEST_F(CloudIdentityTest, RoleCacheIsKeyedByAccountAndRegion) {
  CloudIdentity identity = Make({{"AWS_REGION", "eu-central-1"}});
  struct {
    const char* account;
    const char* region;
    size_t assume_calls_after;
    const char* key;
  } cases[] = {
      {"111111111111", "eu-west-1", 1, "ASIAROLE111111111111"},
      {"111111111111", "eu-west-1", 1, "ASIAROLE111111111111"},  // cached
      {"111111111111", "us-east-2", 2, "ASIAROLE111111111111"},  // same account, other region
      {"222222222222", "eu-west-1", 3, "ASIAROLE222222222222"},  // other account
      {"111111111111", "us-east-2", 3, "ASIAROLE111111111111"},  // cached
  };
  for (const auto& c : cases) {
    auto config = identity.AssumeOutpostSecopsRole({}, c.account, c.region, out_);
    EXPECT_EQ(config->region, c.region);
    EXPECT_EQ(config->credentials->Retrieve().access_key_id, c.key);
    EXPECT_EQ(fake_.Requests("AssumeRole").size(), c.assume_calls_after) << c.account << c.region;
  }
  auto assume = fake_.Requests("AssumeRole");
  EXPECT_EQ(assume[0]["params"]["RoleSessionName"], "orvo");
  EXPECT_EQ(assume[0]["access_key"], "ASIAIDENTITY");
  EXPECT_EQ(assume[0]["region"], "eu-central-1");  // the identity configuration's region
  EXPECT_EQ(sign_ins_, 1);
}

// What a tunnel does: the role in the outpost's account, then the session through its bastion.
TEST_F(CloudIdentityTest, TunnelSessionStartsWithTheRoleInTheOutpostsAccount) {
  CloudIdentity identity = Make({{"AWS_REGION", "eu-central-1"}});
  auto role = identity.AssumeOutpostSecopsRole({}, "222222222222", "eu-west-1", out_);
  tunnel::SessionDescription session =
      tunnel::InitiateSession(aws::Ssm(*role), "db.internal", "3306", "53127");
  EXPECT_EQ(session.session_id, "orvo-1");
  EXPECT_EQ(session.target, "i-0bastion");
  for (const char* operation : {"GetParameter", "StartSession"}) {
    auto requests = fake_.Requests(operation);
    ASSERT_EQ(requests.size(), 1u) << operation;
    EXPECT_EQ(requests[0]["access_key"], "ASIAROLE222222222222") << operation;
    EXPECT_EQ(requests[0]["region"], "eu-west-1") << operation;
  }
}

TEST_F(CloudIdentityTest, WithoutARegionTheRoleIsAssumedInTheOutpostsRegion) {
  CloudIdentity identity = Make({});
  auto config = identity.AssumeOutpostSecopsRole({}, "111111111111", "ap-south-1", out_);
  EXPECT_EQ(config->region, "ap-south-1");
  EXPECT_EQ(fake_.Requests("AssumeRole")[0]["region"], "ap-south-1");
  EXPECT_EQ(identity.GetAwsConfig({}, out_)->region, "");  // the shared object is untouched
}

TEST_F(CloudIdentityTest, FailuresAreWrappedAndNotCached) {
  CloudIdentity identity = Make({{"AWS_REGION", "eu-central-1"}});
  struct {
    const char* account;
    std::string error_prefix;
  } cases[] = {
      {"999999999999", "assume role: STS AssumeRole: AccessDenied: "},
      {"999999999999", "assume role: STS AssumeRole: AccessDenied: "},
  };
  for (const auto& c : cases) {
    EXPECT_THAT([&] { identity.AssumeOutpostSecopsRole({}, c.account, "eu-west-1", out_); },
                ThrowsErrorText(AllOf(StartsWith(c.error_prefix), Not(HasSubstr("identity-secret")),
                                      Not(HasSubstr("identity-token")))));
  }
  EXPECT_EQ(fake_.Requests("AssumeRole").size(), 2u);
}

TEST_F(CloudIdentityTest, SignInFailuresAreWrapped) {
  struct {
    const char* name;
    SignInFactory factory;
    const char* error;
  } cases[] = {
      {"new_oauth", [](std::ostream&) -> BrowserSignIn { throw Error("read config: broken"); },
       "new oauth: read config: broken"},
      {"id_token",
       [](std::ostream&) {
         return BrowserSignIn{[] { return std::string(); },
                              [](std::stop_token) -> std::string { throw Error("denied"); }};
       },
       "get id token: re-authentication: denied"},
      {"refused_token",
       [](std::ostream&) {
         return BrowserSignIn{[] { return std::string(); },
                              [](std::stop_token) { return std::string("forged-token"); }};
       },
       "authenticate with identity token: calling GetId: Cognito Identity GetId: "
       "NotAuthorizedException: Invalid login token."},
  };
  for (const auto& c : cases) {
    CloudIdentity identity = Make({{"AWS_REGION", "eu-central-1"}}, c.factory);
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_THAT([&] { identity.GetAwsConfig({}, out_); },
                  ThrowsErrorText(AllOf(Eq(c.error), Not(HasSubstr("forged-token")))))
          << c.name;
    }
  }
}

}  // namespace
}  // namespace orvo::identity
