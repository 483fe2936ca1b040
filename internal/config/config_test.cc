/*
 * Tests Config against the process-wide registry. It covers connection caching and sharing,
 * refusal of foreign values, endpoint and token-URL choice, the debug records, concurrency,
 * closing, the choice of sign-in, and real calls to a fake platform and a sign-in peer. The
 * fixture resets the global registry around each test and sends debug records into a string
 * stream, and the tests search that stream. Each Config built here, including a `fresh` one, reads
 * and writes that same registry, so cached connections cross between instances.
 */
#include "internal/config/config.h"

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "internal/auth/client_credentials.h"
#include "internal/auth/oauth.h"
#include "internal/log/log.h"
#include "internal/registry.h"
#include "sdk/api/common/health.grpc.pb.h"
#include "testing/fakeplatform/harness.h"
#include "testing/oauth/signin_peer.h"

namespace orvo {
namespace {

namespace common = corvana::stellarch::common;
using testing_support::ScratchDir;

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset comes first because the registry is global and keeps connections and settings from
    // earlier tests.
    registry_.Reset();
    registry_.SetEnvPrefix("orvo");
    // With the "orvo" prefix and AutomaticEnv, an environment variable such as
    // ORVO_GRPC.CONN.CONTROLPLANE shows through as the registry value of that key.
    registry_.AutomaticEnv();
    Set("env", "local");
    Set("endpoint", "127.0.0.1:1");
    Set("client-id", "machine-id");
    // With both client values set, GetAuthClient chooses client credentials. Tests that need the
    // browser sign-in clear the secret.
    Set("client-secret", "machine-secret");
    Set("signin-origin", "http://127.0.0.1:2");
    // The browser sign-in keeps its file under this directory, at orvo/auth_v2.yml, so each test
    // gets a scratch copy.
    setenv("XDG_STATE_HOME", state_.path().c_str(), 1);
    log::Install(log::Level::kDebug, log_);
  }
  void TearDown() override {
    log::Install(log::Level::kWarn, std::cerr);
    registry_.Reset();
    unsetenv("XDG_STATE_HOME");
  }

  void Set(const std::string& key, const std::string& value) { registry_.Set(key, value); }

  std::vector<std::string> Records(const std::string& message) {
    std::vector<std::string> found;
    std::stringstream lines(log_.str());
    for (std::string line; std::getline(lines, line);) {
      // Records are matched on " DBG " followed by the message, so "connecting to" finds both the
      // control-plane and the outpost records.
      if (line.find(" DBG " + message) != std::string::npos) found.push_back(line);
    }
    return found;
  }

  Registry& registry_ = Registry::Global();
  ScratchDir state_;
  std::ostringstream log_;
  // A default Config, so it is built over Registry::Global, the same object as registry_.
  Config config_;
};

TEST_F(ConfigTest, ControlplaneIsCreatedOnceAndShared) {
  auto first = config_.Controlplane();
  EXPECT_EQ(config_.Controlplane(), first);
  Config fresh;
  EXPECT_EQ(fresh.Controlplane(), first) << "the cache lives in the registry";
  EXPECT_EQ(Records("connecting to controlplane").size(), 1u);
  auto records = Records("using client credentials");
  ASSERT_EQ(records.size(), 1u);
  // "\x1b[0m" is the terminal reset sequence the log writes between a key and its value. The
  // secret must appear in no record.
  EXPECT_NE(records[0].find("client_id=\x1b[0mmachine-id"), std::string::npos) << records[0];
  EXPECT_EQ(log_.str().find("machine-secret"), std::string::npos);
}

TEST_F(ConfigTest, ControlplaneRefusesAnotherValueUnderItsKey) {
  // The environment gives a string under the connection key, and Controlplane refuses any value
  // that is not a channel.
  setenv("ORVO_GRPC.CONN.CONTROLPLANE", "from-the-environment", 1);
  EXPECT_THROW(
      {
        try {
          config_.Controlplane();
        } catch (const Error& error) {
          EXPECT_STREQ(error.what(), "invalid grpc client");
          throw;
        }
      },
      Error);
  unsetenv("ORVO_GRPC.CONN.CONTROLPLANE");
}

TEST_F(ConfigTest, OutpostReplacesAnotherValueUnderItsKey) {
  // Outpost, unlike Controlplane, dials over a non-channel value and stores its channel in its
  // place.
  registry_.Set("grpc.conn.outpost.op1", std::string("junk"));
  auto channel = config_.Outpost("op1");
  EXPECT_EQ(config_.Outpost("op1"), channel);
}

TEST_F(ConfigTest, EnvironmentIsComparedExactly) {
  Set("endpoint", "");
  // With no endpoint override, ChooseEndpoint looks "Staging" up among the built-in hosts and
  // fails. It throws before DefaultTokenUrl and the debug record, so nothing is logged or cached.
  Set("env", "Staging");
  for (auto connect :
       {+[](Config& c) { c.Controlplane(); }, +[](Config& c) { c.Outpost("op1"); }}) {
    try {
      connect(config_);
      ADD_FAILURE() << "connected";
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), "no endpoint for environment: Staging");
    }
  }
  EXPECT_FALSE(registry_.Get("grpc.conn.controlplane").has_value());
  EXPECT_TRUE(Records("connecting to").empty());
}

TEST_F(ConfigTest, EmptyTokenUrlBecomesTheSignInDomainsTokenEndpoint) {
  config_.Controlplane();
  EXPECT_EQ(registry_.GetString("token-url"), "http://127.0.0.1:2/oauth2/token");
  auto controlplane = Records("connecting to controlplane");
  ASSERT_EQ(controlplane.size(), 1u);
  EXPECT_NE(controlplane[0].find("token_url=\x1b[0mhttp://127.0.0.1:2/oauth2/token"),
            std::string::npos)
      << controlplane[0];
  EXPECT_NE(controlplane[0].find("endpoint=\x1b[0m127.0.0.1:1"), std::string::npos);
  EXPECT_NE(controlplane[0].find("env=\x1b[0mlocal"), std::string::npos);
  auto chosen = std::dynamic_pointer_cast<auth::ClientCredentials>(config_.GetAuthClient());
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->token_url(), "http://127.0.0.1:2/oauth2/token");
}

TEST_F(ConfigTest, GivenTokenUrlIsLoggedOnlyByOutposts) {
  Set("token-url", "http://127.0.0.1:3/token");
  config_.Controlplane();
  config_.Outpost("op1");
  auto controlplane = Records("connecting to controlplane");
  ASSERT_EQ(controlplane.size(), 1u);
  // A token URL the user gave leaves set_token_url false, so the control-plane record carries an
  // empty value, shown as "". Outpost records always carry the URL.
  EXPECT_NE(controlplane[0].find("token_url=\x1b[0m\"\""), std::string::npos) << controlplane[0];
  auto outpost = Records("connecting to outpost");
  ASSERT_EQ(outpost.size(), 1u);
  EXPECT_NE(outpost[0].find("token_url=\x1b[0mhttp://127.0.0.1:3/token"), std::string::npos);
  EXPECT_NE(outpost[0].find("outpost_id=\x1b[0mop1"), std::string::npos) << outpost[0];
}

TEST_F(ConfigTest, OutpostsAreCachedPerIdentifierWithoutRegardToCase) {
  auto one = config_.Outpost("op1");
  auto two = config_.Outpost("op2");
  EXPECT_NE(one, two);
  // The registry matches keys without regard to case, so "OP1" finds the channel stored under
  // grpc.conn.outpost.op1.
  EXPECT_EQ(config_.Outpost("OP1"), one);
  EXPECT_TRUE(registry_.Get("grpc.conn.outpost.op1").has_value());
  EXPECT_TRUE(registry_.Get("grpc.conn.outpost.op2").has_value());
  for (const auto& record : Records("connecting to outpost")) {
    // An endpoint override replaces every outpost's host too.
    EXPECT_NE(record.find("endpoint=\x1b[0m127.0.0.1:1"), std::string::npos) << record;
  }
}

TEST_F(ConfigTest, ConcurrentOutpostRequestsDialOnce) {
  std::vector<std::shared_ptr<::grpc::Channel>> channels(16);
  std::vector<std::thread> tasks;
  for (size_t i = 0; i < channels.size(); ++i) {
    // All sixteen threads wait on connections_mutex_, so one dials and the others find its cached
    // channel.
    tasks.emplace_back([&, i] { channels[i] = config_.Outpost("op1"); });
  }
  for (auto& task : tasks) task.join();
  EXPECT_EQ(std::set(channels.begin(), channels.end()).size(), 1u);
  EXPECT_EQ(Records("connecting to outpost").size(), 1u);
}

TEST_F(ConfigTest, ClosedConnectionsAreGoneAndDialledAnew) {
  // Only weak references are held, so dropping the registry's copies must destroy the channels.
  std::weak_ptr<::grpc::Channel> controlplane = config_.Controlplane();
  std::weak_ptr<::grpc::Channel> outpost = config_.Outpost("op1");
  registry_.Set("token-url", std::string("http://127.0.0.1:3/token"));
  config_.CloseConnections();
  EXPECT_TRUE(controlplane.expired());
  EXPECT_TRUE(outpost.expired());
  // UnsetPrefix removes only keys under "grpc.conn.", which leaves token-url in place.
  EXPECT_EQ(registry_.GetString("token-url"), "http://127.0.0.1:3/token") << "other values stay";
  EXPECT_TRUE(config_.Controlplane());
  EXPECT_EQ(Records("connecting to controlplane").size(), 2u);
}

// Tasks of one handler share its Config: the control plane and the sign-in are made once.
TEST_F(ConfigTest, ConcurrentFirstCallsShareOneControlplaneAndSignIn) {
  std::vector<std::shared_ptr<::grpc::Channel>> channels(16);
  std::vector<std::shared_ptr<auth::Auth>> sign_ins(16);
  std::vector<std::thread> tasks;
  for (size_t i = 0; i < channels.size(); ++i) {
    tasks.emplace_back([&, i] {
      // Only the eight even-numbered tasks dial. The nulls left by the odd ones are erased before
      // comparing.
      if (i % 2 == 0) channels[i] = config_.Controlplane();
      sign_ins[i] = config_.GetAuthClient();
    });
  }
  for (auto& task : tasks) task.join();
  channels.erase(std::remove(channels.begin(), channels.end(), nullptr), channels.end());
  EXPECT_EQ(std::set(channels.begin(), channels.end()).size(), 1u);
  EXPECT_EQ(std::set(sign_ins.begin(), sign_ins.end()).size(), 1u);
  EXPECT_EQ(Records("connecting to controlplane").size(), 1u);
  // Dialling calls GetAuthClient while holding connections_mutex_, and auth_mutex_ makes the
  // sign-in once across both paths.
  EXPECT_EQ(Records("using client credentials").size(), 1u);
}

TEST_F(ConfigTest, OutpostIdentifierMustBeADnsLabelInAHostName) {
  Set("endpoint", "");
  Set("env", "staging");
  try {
    // Without an override, the identifier would become part of a built-in host name, so it must be
    // a DNS label.
    config_.Outpost("evil.example.org:443/x");
    FAIL() << "connected";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "invalid outpost id \"evil.example.org:443/x\": not a DNS label");
  }
  Set("endpoint", "127.0.0.1:1");
  // With an endpoint override, the identifier is not put into a host, so a dotted one is accepted.
  EXPECT_NO_THROW(config_.Outpost("not.a.label"));
}

TEST_F(ConfigTest, MalformedEndpointFailsToDial) {
  Set("endpoint", "bad host:1");
  try {
    config_.Controlplane();
    FAIL() << "connected";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "grpc new client: invalid endpoint \"bad host:1\"");
  }
  // A failed dial stores nothing, so the next call tries again.
  EXPECT_FALSE(registry_.Get("grpc.conn.controlplane").has_value());
}

TEST_F(ConfigTest, BrowserSignInWithoutBothClientValues) {
  Set("client-secret", "");
  auto sign_in = config_.GetAuthClient();
  EXPECT_TRUE(std::dynamic_pointer_cast<auth::OAuth>(sign_in));
  EXPECT_EQ(config_.GetAuthClient(), sign_in);
  EXPECT_EQ(Records("using OAuth authentication").size(), 1u);
  // Choosing the browser sign-in creates its state file.
  EXPECT_TRUE(std::filesystem::exists(state_ / "orvo/auth_v2.yml"));
}

TEST_F(ConfigTest, FailedSignInIsNotCached) {
  Set("client-secret", "");
  std::filesystem::create_directories(state_ / "orvo");
  std::ofstream(state_ / "orvo/auth_v2.yml") << "{";
  try {
    config_.Controlplane();
    FAIL() << "connected";
  } catch (const Error& error) {
    // The error carries the prefixes of each Step it passed through. auth_client_ is assigned only
    // after Step returns, so a throw leaves it empty.
    EXPECT_EQ(error.what(),
              "get auth client: new oauth: read config: " + (state_ / "orvo/auth_v2.yml").string() +
                  ": not valid YAML (line 1)");
  }
  // A valid stored token: the next attempt signs in without a browser.
  std::ofstream(state_ / "orvo/auth_v2.yml") << "access_token: a\nexpiry: 9000000000000000000\n";
  // The expiry is far in the future, so the stored token is used without a browser.
  EXPECT_NO_THROW(config_.Controlplane());
}

::grpc::Status Check(const std::shared_ptr<::grpc::Channel>& channel) {
  auto stub = common::HealthService::NewStub(channel);
  ::grpc::ClientContext context;
  common::HealthServiceCheckResponse response;
  return stub->Check(&context, common::HealthServiceCheckRequest(), &response);
}

// Calls reach the fake platform with the bearer token, over TLS as the endpoint demands.
class ConfigCallTest : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    // Clearing the secret selects the browser sign-in, which then reads the stored token written
    // below.
    Set("client-secret", "");
    std::filesystem::create_directories(state_ / "orvo");
    std::ofstream(state_ / "orvo/auth_v2.yml")
        << "access_token: stored-token\nexpiry: 9000000000000000000\n";
    Set("endpoint", "127.0.0.1:" + std::to_string(platform_.port()));
  }

  // The fake platform accepts only this bearer token, the one stored in the state file.
  fakeplatform::Harness platform_{R"({"bearer_token": "stored-token"})"};
};

TEST_F(ConfigCallTest, LocalLoopbackIsNotVerified) {
  ::grpc::Status status = Check(config_.Controlplane());
  ASSERT_TRUE(status.ok()) << status.error_message();
  auto calls = platform_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["metadata"]["authorization"], "Bearer stored-token");
}

TEST_F(ConfigCallTest, OtherEnvironmentsVerifyAgainstTheBuiltInRoot) {
  Set("env", "staging");
  // The platform's certificate is not signed by the built-in root, so the handshake fails before
  // any call is recorded.
  EXPECT_EQ(Check(config_.Outpost("op1")).error_code(), ::grpc::StatusCode::UNAVAILABLE)
      << "the test authority is not trusted";
  EXPECT_TRUE(platform_.Calls().empty());

  registry_.Set("root-ca", platform_.certificates().ca_pem);
  ::grpc::Status status = Check(config_.Outpost("op2"));
  ASSERT_TRUE(status.ok()) << status.error_message();
  EXPECT_EQ(platform_.Calls().at(0)["metadata"]["authorization"], "Bearer stored-token");
}

TEST_F(ConfigCallTest, FailedTokenFailsTheCall) {
  Set("client-secret", "machine-secret");
  // Nothing listens on port 1. Dialling still succeeds, because the token is fetched only when a
  // call is made.
  Set("token-url", "http://127.0.0.1:1/oauth2/token");
  ::grpc::Status status = Check(config_.Controlplane());
  // gRPC reports a failed credentials plugin as UNAVAILABLE, whatever code it returned.
  EXPECT_EQ(status.error_code(), ::grpc::StatusCode::UNAVAILABLE) << status.error_message();
  EXPECT_NE(status.error_message().find("Post \"http://127.0.0.1:1/oauth2/token\""),
            std::string::npos)
      << status.error_message();
  EXPECT_TRUE(platform_.Calls().empty());
}

TEST_F(ConfigCallTest, UnverifiedConnectionsReadNoSystemRoots) {
  // The certificate bundle path points at a file that does not exist, so a connection that read
  // system roots would fail.
  setenv("SSL_CERT_FILE", (state_ / "no-such-bundle.pem").c_str(), 1);
  ::grpc::Status status = Check(config_.Controlplane());
  unsetenv("SSL_CERT_FILE");
  EXPECT_TRUE(status.ok()) << status.error_message();
}

// Client credentials at the sign-in peer: the first call's token is asked for once, while the
// call connects, and a refusal fails the call with the text a sign-in of its own would give.
class ConfigClientCredentialsTest : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    // The sign-in peer, configured with the same id and secret as the fixture, issues tokens at
    // this URL.
    Set("token-url", peer_.token_url());
    Set("endpoint", "127.0.0.1:" + std::to_string(platform_.port()));
  }

  testing_support::SigninPeer peer_{
      {"--client-id", "machine-id", "--client-secret", "machine-secret"}};
  fakeplatform::Harness platform_{"{}"};
};

TEST_F(ConfigClientCredentialsTest, FirstCallAsksForOneToken) {
  auto channel = config_.Controlplane();
  // Creating the channel sends no token request; the first request happens when the call connects.
  EXPECT_TRUE(peer_.Requests().empty()) << "dialling asks for nothing";
  ::grpc::Status status = Check(channel);
  // What reached the sign-in peer, and the records of the tool and of gRPC, tell a failure's
  // cause. Read only on a failure: gRPC's threads may still be writing records.
  auto cause = [&] { return nlohmann::json(peer_.Requests()).dump() + "\n" + log_.str(); };
  ASSERT_TRUE(status.ok()) << status.error_message() << "\n" << cause();
  ASSERT_EQ(peer_.Requests().size(), 1u) << cause();
  std::string issued = peer_.Answers().at(0)["answer"]["access_token"];
  auto calls = platform_.Calls();
  ASSERT_EQ(calls.size(), 1u) << cause();
  EXPECT_EQ(calls[0]["metadata"]["authorization"], "Bearer " + issued);
}

TEST_F(ConfigClientCredentialsTest, RefusedClientFailsTheFirstCallWithTheRefusal) {
  Set("client-secret", "wrong-secret");
  std::string refusal;
  try {
    // Signing in directly gives the refusal text, and the request count, that the call is compared
    // against.
    config_.GetAuthClient()->ReAuthenticate({});
    FAIL() << "signed in";
  } catch (const Error& error) {
    refusal = error.what();
  }
  size_t requests = peer_.Requests().size();
  ::grpc::Status status = Check(config_.Controlplane());
  EXPECT_EQ(status.error_code(), ::grpc::StatusCode::UNAVAILABLE);
  EXPECT_NE(status.error_message().find(refusal), std::string::npos)
      << status.error_message() << "\n"
      << refusal;
  // The call repeats exactly the requests the direct sign-in made, so the count doubles.
  EXPECT_EQ(peer_.Requests().size(), 2 * requests) << "the same requests once more, no more";
  EXPECT_TRUE(platform_.Calls().empty());
}

}  // namespace
}  // namespace orvo
