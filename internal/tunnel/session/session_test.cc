// The session client against the fake agent (the real multiplexer on the other end), over TLS
// on loopback.
#include "internal/tunnel/session/session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include "internal/tunnel/session/forwarding.h"
#include "internal/tunnel/session/listener.h"
#include "internal/utils/port.h"
#include "testing/fakeagent/fakeagent.h"
#include "testing/matchers/error_text.h"
#include "testing/net/echo_check.h"
#include "testing/tunnel/running_session.h"

namespace orvo::tunnel::session {
namespace {

using ::orvo::fakeagent::FakeAgent;
using ::orvo::testing_support::EchoCheck;
using ::orvo::testing_support::Flags;
using ::orvo::testing_support::FlagsThroughTerminate;
using ::orvo::testing_support::RunningSession;
using ::orvo::testing_support::WaitFor;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// One agent setup: the FakeAgent flags, how many connections run at once, and the byte count and
// piece size given to each EchoCheck.
struct MuxCase {
  const char* name;
  std::vector<std::string> flags;
  int connections;
  size_t bytes;
  size_t piece;
};

// Lets gtest show a case by its name instead of its bytes.
void PrintTo(const MuxCase& c, std::ostream* out) { *out << c.name; }

class MultiplexedTest : public ::testing::TestWithParam<MuxCase> {};

// Several connections at once, each its own stream, over every way the agent may cut, repeat,
// reorder or lose its messages.
TEST_P(MultiplexedTest, ConcurrentConnectionsEachGetTheirOwnBytesBack) {
  FakeAgent agent(GetParam().flags);
  RunningSession session(agent);
  std::vector<std::future<std::string>> checks;
  for (int i = 0; i < GetParam().connections; ++i) {
    // Each connection runs on its own thread so that the streams overlap in time.
    checks.push_back(std::async(std::launch::async, [&, i] {
      return EchoCheck(session.port(), GetParam().bytes, GetParam().piece, i + 1);
    }));
  }
  // An empty result from EchoCheck counts as a pass, here and below.
  for (int i = 0; i < GetParam().connections; ++i) EXPECT_EQ(checks[i].get(), "") << i;
  EXPECT_EQ(session.Stop(), "");
  EXPECT_THAT(session.out(), HasSubstr("Starting session with SessionId: orvo-session\n"));
  EXPECT_THAT(session.out(), HasSubstr("Listening on 127.0.0.1:" + std::to_string(session.port())));
  EXPECT_EQ(FlagsThroughTerminate(agent),
            std::vector<uint32_t>{2});  // TerminateSession, nothing else
  // One stream event per connection, with distinct odd ids as Open assigns them (3, 5, ...).
  auto streams = agent.Events("stream");
  ASSERT_EQ(streams.size(), static_cast<size_t>(GetParam().connections));
  std::set<uint32_t> ids;
  for (const auto& stream : streams) ids.insert(stream["id"].get<uint32_t>());
  EXPECT_EQ(ids.size(), streams.size());  // never reused
  for (uint32_t id : ids) EXPECT_EQ(id % 2, 1u) << id;
  EXPECT_EQ(agent.Events("fault"), std::vector<nlohmann::json>{});
  auto response = agent.Events("handshake_response");
  ASSERT_EQ(response.size(), 1u);
  EXPECT_EQ(response[0]["client_version"], "1.2.694.0");
}

// In the last case a 65536-byte piece exceeds kMaxData, so it must span several PSH frames.
INSTANTIATE_TEST_SUITE_P(
    Agents, MultiplexedTest,
    ::testing::Values(MuxCase{"Chunks1024", {"-chunk", "1024"}, 4, 300000, 7000},
                      MuxCase{"OneByteChunks", {"-chunk", "1"}, 3, 3000, 700},
                      MuxCase{"RandomChunksRepeatedAndReordered",
                              {"-chunk", "random", "-duplicate", "-reorder"},
                              3,
                              100000,
                              5000},
                      MuxCase{"LostClientMessagesAreResent", {"-drop-every", "40"}, 2, 60000, 3000},
                      MuxCase{"SixtyFourKilobytePieces", {}, 2, 1 << 20, 65536}),
    [](const auto& info) { return std::string(info.param.name); });

// Back-pressure both ways: the client writes megabytes before it reads a byte back.
TEST(SessionTest, ClientThatReadsLateGetsEverythingBack) {
  FakeAgent agent;
  RunningSession session(agent);
  // A short echo first, so the session is known to be forwarding before the large send.
  ASSERT_EQ(EchoCheck(session.port(), 10, 10), "");
  testing_support::RawClient client(session.port());
  std::string sent(8 << 20, '\0');
  // Filled with a varying pattern, since 8 MiB of zeros could not show bytes out of place.
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 + i / 4096);
  std::thread writer([&] { client.Send(sent); });
  // Nothing is read for a second while the writer sends 8 MiB. The buffers along the path fill,
  // and the forwarder must hold back rather than lose bytes.
  std::this_thread::sleep_for(1s);
  std::string back = client.Read(sent.size());
  writer.join();
  // The data is compared whole; only sizes are printed, because 8 MiB would flood the log.
  EXPECT_TRUE(back == sent) << back.size() << " of " << sent.size() << " bytes back";
  EXPECT_EQ(session.Stop(), "");
  EXPECT_EQ(agent.Events("fault"), std::vector<nlohmann::json>{});
}

TEST(SessionTest, OldAgentsGetNoOpFramesAndKeepTheSession) {
  // This agent drops a session that hears nothing for a second.
  FakeAgent agent({"-agent-version", "3.1.1000.0", "-keepalive", "-keepalive-interval", "300ms",
                   "-keepalive-timeout", "1s"});
  Tuning tuning;
  // NOPs every 200 ms, well under the agent's one-second limit.
  tuning.mux_keepalive = 200ms;
  RunningSession session(agent, nullptr, tuning);
  EXPECT_EQ(EchoCheck(session.port(), 1000, 100), "");
  // Idle for 2.5 s, longer than the agent's timeout, so only keepalive traffic can keep the
  // session.
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(EchoCheck(session.port(), 1000, 100), "");
  EXPECT_EQ(agent.Events("smux_closed").size(), 0u) << session.out();
  EXPECT_EQ(session.Stop(), "");
}

TEST(SessionTest, BasicModeCarriesOneConnectionAfterAnother) {
  // With this agent version no smux streams are used, as the zero stream events below confirm.
  FakeAgent agent({"-agent-version", "3.0.100.0"});
  RunningSession session(agent);
  EXPECT_EQ(EchoCheck(session.port(), 20000, 2000, 1), "");
  EXPECT_EQ(EchoCheck(session.port(), 20000, 2000, 2), "");
  // Waits for the second flag so that the terminate flag sent by Stop cannot overtake it.
  WaitFor([&] { return Flags(agent).size() == 2; });  // the second disconnect
  EXPECT_EQ(session.Stop(), "");
  EXPECT_EQ(FlagsThroughTerminate(agent),
            (std::vector<uint32_t>{1, 1, 2}));  // two disconnects, terminate
  EXPECT_EQ(agent.Events("stream").size(), 0u);
  EXPECT_EQ(agent.Events("fault"), std::vector<nlohmann::json>{});
}

// However the service ends the websocket, the session goes on over a new one. The close frame the
// websocket sent first is checked by the service's own websocket library.
TEST(SessionTest, LostWebsocketIsResumedWithTheNewToken) {
  struct Case {
    const char* name;
    const char* close_with;  // hand-built frames (hex) that end the websocket; empty: dropped
    int code;                // of the websocket's close frame, 1005 for one without a code
  };
  const Case cases[] = {
      {"dropped", "", 0},
      {"closed with 1001", "880203e9", 1001},
      {"closed without a code", "8800", 1005},
      {"closed with 1005", "880203ed", 1002},
      {"closed with a reason that is not UTF-8", "880303e8ff", 1007},
      {"a masked frame", "82816d61736b78", 1002},
      {"a message too big", "827f0000000000200000", 1009},
  };
  // Each case gets a fresh agent and session; the websocket is ended as close_with says, and the
  // session must resume exactly once.
  auto check = [](const Case& c) {
    SCOPED_TRACE(c.name);
    FakeAgent agent({"-close-after", "30", "-close-with", c.close_with, "-tokens",
                     "session-token-value,resumed-token"});
    int resumes = 0;
    RunningSession session(agent, [&] {
      ++resumes;
      return std::string("resumed-token");
    });
    EXPECT_EQ(EchoCheck(session.port(), 200000, 4000), "");
    EXPECT_EQ(session.Stop(), "");
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(agent.Events("fault"), std::vector<nlohmann::json>{});
    std::vector<nlohmann::json> closes = agent.Events("client_close");
    EXPECT_EQ(closes.size(), c.code == 0 ? 0u : 1u);
    for (const auto& close : closes) EXPECT_EQ(close.value("code", 0), c.code) << close;
    auto opens = agent.Events("open");
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0]["token"], "session-token-value");
    EXPECT_EQ(opens[1]["token"], "resumed-token");
    EXPECT_EQ(opens[0]["client_id"], opens[1]["client_id"]);
    // The client id stays the same across the resume, while each open carries its own request id.
    EXPECT_NE(opens[0]["request_id"], opens[1]["request_id"]);
  };
  for (const Case& c : cases) check(c);
}

TEST(SessionTest, SessionsThatCannotGoOnFailClearly) {
  struct {
    std::vector<std::string> flags;
    std::function<std::string()> resume;
    const char* error;
  } cases[] = {
      {{"-request-encryption"}, nullptr, "session encryption requested; not supported"},
      {{"-session-type", ""}, nullptr, "unable to determine SessionType"},
      {{"-session-type", "InteractiveCommands"},
       nullptr,
       "handshake: unsupported session type \"InteractiveCommands\""},
      {{"-close-after", "1"}, [] { return std::string(); }, "session timed out"},
      {{"-tokens", "other"}, [] { return std::string(); }, "session timed out"},
  };
  for (const auto& c : cases) {
    FakeAgent agent(c.flags);
    RunningSession session(agent, c.resume);
    // Only the -close-after case is given traffic. Its resume returns an empty token, which
    // RunOptions treats as a timed-out session.
    if (c.flags[0] == "-close-after") EchoCheck(session.port(), 100, 100);
    EXPECT_THAT(session.Wait(), HasSubstr(c.error)) << c.flags[0];
    // Nothing was sent after the handshake failed.
    EXPECT_EQ(agent.Events("stream").size(), 0u) << c.flags[0];
  }
}

TEST(SessionTest, AgentThatStopsAcknowledgingEndsTheSessionAtTheService) {
  FakeAgent agent({"-deaf-after", "2"});
  Tuning tuning;
  // Three resends instead of thousands, so the failure comes quickly.
  tuning.max_resends = 3;
  RunningSession session(agent, nullptr, tuning);
  // Traffic so the client has messages to resend; its own result is not checked.
  EchoCheck(session.port(), 100, 100);
  EXPECT_EQ(session.Wait(),
            "failed: data channel: no acknowledgement from the agent after 3 resends");
  // The session is ended at the service through the terminate callback, exactly once.
  EXPECT_EQ(session.terminated(), 1);
}

TEST(SessionTest, ChannelClosedByTheServiceEndsTheSessionNormally) {
  FakeAgent agent({"-close-channel-after", "3"});
  RunningSession session(agent);
  EchoCheck(session.port(), 100, 100);
  // A close by the service is a normal end, with empty error text.
  EXPECT_EQ(session.Wait(), "");
  EXPECT_THAT(session.out(), HasSubstr("Session closed by the test.\n"));
}

TEST(SessionTest, RefusedDestinationClosesOnlyThatConnection) {
  // The agent's destination is a port from GetFreePort, so its connect is expected to be refused.
  int closed_port = std::stoi(utils::GetFreePort());
  FakeAgent agent({"-dest", "127.0.0.1:" + std::to_string(closed_port)});
  RunningSession session(agent);
  EXPECT_NE(EchoCheck(session.port(), 100, 100), "");
  EXPECT_EQ(session.Stop(), "");
  // The session goes on after the refusal. The connect-failed line comes from the flag that
  // OnStream reads.
  EXPECT_THAT(session.out(), HasSubstr(kConnectFailedText));
}

// The listening sockets of `port` in /proc/net/tcp, as "a.b.c.d" texts.
std::set<std::string> ListeningAddresses(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  // Skips the header line of /proc/net/tcp.
  std::getline(table, line);
  std::set<std::string> found;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    // State 0A is LISTEN. The local field is address:port in hex, with the port after the colon at
    // index 9.
    if (state != "0A" || std::stoi(local.substr(9), nullptr, 16) != port) continue;
    // The hex address is in little-endian byte order, so its low byte is the first octet: 0100007F
    // gives 127.0.0.1.
    uint32_t address = static_cast<uint32_t>(std::stoul(local.substr(0, 8), nullptr, 16));
    found.insert(std::to_string(address & 0xff) + "." + std::to_string((address >> 8) & 0xff) +
                 "." + std::to_string((address >> 16) & 0xff) + "." +
                 std::to_string(address >> 24));
  }
  return found;
}

TEST(SessionTest, ListensOnLoopbackAndTheDockerBridgeOnlyUntilStopped) {
  FakeAgent agent;
  RunningSession session(agent);
  EXPECT_EQ(EchoCheck(session.port(), 100, 100), "");
  // Loopback always, plus the bridge gateway only when DockerBridgeGateway finds one, as in Run.
  std::set<std::string> expected = {"127.0.0.1"};
  std::string listening = "Listening on 127.0.0.1:" + std::to_string(session.port());
  if (std::optional<std::string> bridge = DockerBridgeGateway()) {
    expected.insert(*bridge);
    listening += " and " + *bridge + ":" + std::to_string(session.port());
  }
  EXPECT_EQ(ListeningAddresses(session.port()), expected);  // never 0.0.0.0
  EXPECT_THAT(session.out(), HasSubstr(listening + "\n"));
  EXPECT_EQ(session.Stop(), "");
  // After Stop, nothing accepts connections on the port.
  EXPECT_FALSE(testing_support::RawClient(session.port()).connected());
}

}  // namespace
}  // namespace orvo::tunnel::session
