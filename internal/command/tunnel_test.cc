// `orvo tunnel` as a user runs it: the outpost from the fake platform, the role and the session
// from the fake cloud, the data channel to the fake agent, and TCP connections through it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "internal/utils/port.h"
#include "testing/e2e/orvo_test.h"
#include "testing/fakeagent/fakeagent.h"
#include "testing/fakeaws/fakeaws.h"
#include "testing/keyset/test_key_set.h"
#include "testing/net/echo_check.h"

namespace orvo::command {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

constexpr const char* kOutpostGet = "/corvana.stellarch.controlplane.v202310.OutpostService/Get";
constexpr const char* kAccount = "222222222222";

class TunnelCommandTest : public testing_support::OrvoTest {
 protected:
  // Starts the fakes, with `agent_flags` for the agent, and gives the settings of a signed-in
  // user of outpost "op1".
  // `outpost_answer` is the platform's answer to the outpost lookup.
  testing_support::Env Start(
      const std::vector<std::string>& agent_flags = {},
      const json& outpost_answer = {
          {"response",
           {{"outpost",
             {{"id", "op1"}, {"aws_region", "eu-west-1"}, {"aws_account_id", kAccount}}}}}}) {
    agent_ = std::make_unique<fakeagent::FakeAgent>(agent_flags);
    StartPlatform(json{{"methods", {{kOutpostGet, outpost_answer}}}}.dump());
    auto expiry = std::chrono::system_clock::now() + std::chrono::hours(1);
    std::string id_token =
        key_set_.Sign({{"alg", "RS256"}, {"kid", "key-1"}},
                      {{"sub", "operator"}, {"exp", std::chrono::system_clock::to_time_t(expiry)}});
    std::string issuer = key_set_.issuer();
    fake_aws_ = std::make_unique<fakeaws::FakeAws>(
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
               {"StreamUrl", agent_->StreamUrl()},
               {"TokenValue", "session-token-value"}}}});
    testing_support::WriteFile(home() / "cas.pem",
                               key_set_.Options().https.ca_pem + agent_->ca_pem());
    testing_support::Env env = BrowserSignIn(auth::StoredToken{
        .access_token = "access",
        .id_token = id_token,
        .expiry = std::chrono::duration_cast<std::chrono::nanoseconds>(expiry.time_since_epoch())
                      .count()});
    env.merge(testing_support::Env{
        {"ORVO_OUTPOST", "op1"},
        {"SSL_CERT_FILE", (home() / "cas.pem").string()},
        {"ORVO_USER-POOL-HOST", issuer.substr(0, issuer.find('/'))},
        {"ORVO_USER-POOL-ID", "pool"},
        {"ORVO_IDENTITY-POOL-ID", "eu-central-1:pool"},
        {"AWS_ENDPOINT_URL", fake_aws_->url()},
        {"AWS_CONFIG_FILE", (home() / "aws-config").string()},
        {"AWS_SHARED_CREDENTIALS_FILE", (home() / "aws-credentials").string()}});
    return env;
  }

  // Runs the tunnel on `port` until it says where it listens.
  std::unique_ptr<testing_support::BackgroundProcess> StartTunnel(const testing_support::Env& env,
                                                                  const std::string& port) {
    auto orvo =
        StartOrvo({"tunnel", "db.internal", "3306", "--random-port=false", "--port", port}, env);
    while (std::optional<std::string> line = orvo->ReadLine()) {
      if (line->starts_with("Listening on ")) break;
    }
    return orvo;
  }

  std::vector<uint32_t> Flags() {
    std::vector<uint32_t> flags;
    for (const auto& event : agent_->Events("flag")) flags.push_back(event["value"]);
    return flags;
  }

  testing_support::TestKeySet key_set_;
  std::unique_ptr<fakeagent::FakeAgent> agent_;
  std::unique_ptr<fakeaws::FakeAws> fake_aws_;
};

TEST_F(TunnelCommandTest, CarriesConcurrentConnectionsUntilCtrlC) {
  testing_support::Env env = Start();
  std::string port = utils::GetFreePort();
  auto orvo = StartTunnel(env, port);
  std::vector<std::future<std::string>> checks;
  for (unsigned i = 0; i < 5; ++i) {
    checks.push_back(std::async(std::launch::async, [&, i] {
      return testing_support::EchoCheck(std::stoi(port), 200000, 5000, i + 1);
    }));
  }
  for (auto& check : checks) EXPECT_EQ(check.get(), "");
  EXPECT_EQ(orvo->Interrupt(), 0) << orvo->Stderr();
  EXPECT_THAT(orvo->Stdout(),
              ::testing::StartsWith("\x1b[32mEstablishing tunnel to db.internal:3306\x1b[0m\n"
                                    "Press Ctrl+C to close the tunnel\n"
                                    "Tunnel will close if no connection is established\n"
                                    "\nStarting session with SessionId: orvo-session\n"
                                    "Listening on 127.0.0.1:" +
                                    port));
  EXPECT_EQ(Flags(), std::vector<uint32_t>{2});  // the terminate flag
  EXPECT_EQ(agent_->Events("stream").size(), 5u);
  EXPECT_EQ(agent_->Events("fault"), std::vector<json>{});
  auto started = fake_aws_->Requests("StartSession");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0]["params"]["Target"], "i-0bastion");
  EXPECT_EQ(
      started[0]["params"]["Parameters"],
      (json{{"host", {"db.internal"}}, {"portNumber", {"3306"}}, {"localPortNumber", {port}}}));
  EXPECT_EQ(started[0]["access_key"], "ASIAROLE");
  EXPECT_EQ(started[0]["region"], "eu-west-1");
  EXPECT_EQ(platform().Methods(), std::vector<std::string>{kOutpostGet});
  // The listener went with the tunnel.
  EXPECT_FALSE(testing_support::RawClient(std::stoi(port)).connected());
}

TEST_F(TunnelCommandTest, BasicModeCarriesConnectionsOneAfterAnother) {
  testing_support::Env env = Start({"-agent-version", "3.0.100.0"});
  std::string port = utils::GetFreePort();
  auto orvo = StartTunnel(env, port);
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(testing_support::EchoCheck(std::stoi(port), 50000, 5000, i + 1), "") << i;
  }
  EXPECT_EQ(orvo->Interrupt(), 0) << orvo->Stderr();
  EXPECT_EQ(Flags().back(), 2u);
  EXPECT_EQ(agent_->Events("stream").size(), 0u);
  EXPECT_EQ(agent_->Events("fault"), std::vector<json>{});
}

TEST_F(TunnelCommandTest, FailedOutpostLookupStartsNoSession) {
  testing_support::Env env =
      Start({}, {{"error", {{"code", "NOT_FOUND"}, {"message", "no such outpost"}}}});
  testing_support::Result result = Orvo({"tunnel", "db.internal", "3306"}, env);
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, HasSubstr("Error: get outpost: "));
  EXPECT_THAT(result.err, HasSubstr("no such outpost"));
  EXPECT_EQ(fake_aws_->Requests().size(), 0u);
  EXPECT_EQ(agent_->Events("open").size(), 0u);
}

TEST_F(TunnelCommandTest, ArgumentsAndFlagsAreCheckedFirst) {
  struct {
    std::vector<std::string> args;
    testing_support::Env env;
    const char* error;
  } cases[] = {
      {{"tunnel", "db.internal"}, {}, "Error: accepts 2 arg(s), received 1\n"},
      {{"tunnel", "a", "b", "c"}, {}, "Error: accepts 2 arg(s), received 3\n"},
      {{"tunnel", "a", "1", "--random-port=false"},
       {{"ORVO_OUTPOST", "op1"}},
       "Error: either --random-port is set to true or --port is required\n"},
      {{"tunnel", "a", "1", "--random-port=false", "--port", "9000"},
       {},
       "Error: currently only outpost mode is supported\n"},
  };
  for (const auto& c : cases) {
    testing_support::Result result = Orvo(c.args, c.env);
    EXPECT_EQ(result.status, 1) << c.error;
    EXPECT_EQ(result.err, c.error);
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
}  // namespace orvo::command
