// `orvo tunnel` as a user runs it: the outpost from the fake platform, the role and the session
// from the fake cloud, the data channel to the fake agent, and TCP connections through it.
#include "testing/tunnel/tunnel_test.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "internal/utils/port.h"
#include "testing/net/echo_check.h"

namespace orvo::command {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

class TunnelCommandTest : public testing_support::TunnelTest {
 protected:
  // Runs the tunnel on local `port` until it says where it listens.
  std::unique_ptr<testing_support::BackgroundProcess> StartOnPort(const testing_support::Env& env,
                                                                  const std::string& port) {
    // Random mode is switched off so that the test knows the port before the tunnel prints it.
    return StartTunnel({"tunnel", "db.internal", "3306", "--random-port=false", "--port", port},
                       env);
  }
};

// Five echo checks run at once over one tunnel, and an empty result counts as success. Ctrl+C must
// then exit with 0, send the terminate flag, end the session at the cloud once, and take the
// listener down.
TEST_F(TunnelCommandTest, CarriesConcurrentConnectionsUntilCtrlC) {
  testing_support::Env env = StartFakes();
  std::string port = utils::GetFreePort();
  auto orvo = StartOnPort(env, port);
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
  EXPECT_EQ(cloud().Requests("TerminateSession").size(), 1u);
  EXPECT_EQ(agent().Events("stream").size(), 5u);
  EXPECT_EQ(agent().Events("fault"), std::vector<json>{});
  // The session target, parameters and credentials come from the fakes. The outpost lookup is the
  // only platform call, and the role's keys and region are used to start the session.
  auto started = cloud().Requests("StartSession");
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

// When the fake agent reports this version, connections are carried one after another. The agent
// then records no stream events, unlike the five recorded in the concurrent test.
TEST_F(TunnelCommandTest, BasicModeCarriesConnectionsOneAfterAnother) {
  testing_support::Env env = StartFakes({"-agent-version", "3.0.100.0"});
  std::string port = utils::GetFreePort();
  auto orvo = StartOnPort(env, port);
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(testing_support::EchoCheck(std::stoi(port), 50000, 5000, i + 1), "") << i;
  }
  EXPECT_EQ(orvo->Interrupt(), 0) << orvo->Stderr();
  EXPECT_EQ(Flags().back(), 2u);
  EXPECT_EQ(agent().Events("stream").size(), 0u);
  EXPECT_EQ(agent().Events("fault"), std::vector<json>{});
}

// The service drops every websocket after the first right after its upgrade: a few resumes with
// back-off, then one clear error, and the session is ended at the service.
TEST_F(TunnelCommandTest, ChannelLostAgainAndAgainEndsWithAnError) {
  testing_support::Env env = StartFakes({"-close-after", "30", "-drop-reconnects", "-tokens",
                                         "session-token-value,resumed-token-value"});
  std::string port = utils::GetFreePort();
  auto orvo = StartOnPort(env, port);
  // The echo check's result is not asserted; the check only drives traffic until the channel is
  // lost.
  testing_support::EchoCheck(std::stoi(port), 100000, 1000);
  EXPECT_EQ(orvo->Wait(), 1);
  EXPECT_THAT(orvo->Stderr(), HasSubstr("Error: execute session: data channel lost repeatedly\n"));
  // This count pins the number of resume attempts before giving up to six.
  EXPECT_EQ(cloud().Requests("ResumeSession").size(), 6u);
  EXPECT_EQ(cloud().Requests("TerminateSession").size(), 1u);
}

// A failing outpost lookup ends the command with that error before any cloud request or agent
// connection.
TEST_F(TunnelCommandTest, FailedOutpostLookupStartsNoSession) {
  testing_support::Env env = StartFakes(
      {}, {{kOutpostGet, {{"error", {{"code", "NOT_FOUND"}, {"message", "no such outpost"}}}}}});
  testing_support::Result result = Orvo({"tunnel", "db.internal", "3306"}, env);
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, HasSubstr("Error: get outpost: "));
  EXPECT_THAT(result.err, HasSubstr("no such outpost"));
  EXPECT_EQ(cloud().Requests().size(), 0u);
  EXPECT_EQ(agent().Events("open").size(), 0u);
}

// Argument counts fail in the parser, and the port check fails before the outpost check. The last
// case, which has a port but no ORVO_OUTPOST, reaches the outpost check. Every case exits with 1,
// writes one error line and prints nothing to standard output.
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
