// The session client against an agent that breaks the rules: it survives with data flowing, or
// ends with one clear error, and in every case tells the agent and the service it ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "internal/tunnel/session/channel.h"
#include "testing/fakeagent/fakeagent.h"
#include "testing/net/echo_check.h"
#include "testing/tunnel/running_session.h"

namespace orvo::tunnel::session {
namespace {

using ::orvo::fakeagent::FakeAgent;
using ::orvo::testing_support::EchoCheck;
using ::orvo::testing_support::FlagsThroughTerminate;
using ::orvo::testing_support::RawClient;
using ::orvo::testing_support::RunningSession;
using ::testing::HasSubstr;

// Sends `size` bytes before reading any back, so the agent sends many messages in a row; waits
// up to 20 s for the listener first.
std::string BulkEcho(int port, size_t size) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::unique_ptr<RawClient> connected;
  while (!(connected = std::make_unique<RawClient>(port))->connected()) {
    if (std::chrono::steady_clock::now() > deadline) return "no listener";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  RawClient& client = *connected;
  std::string sent(size, '\0');
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 13 + i / 1024);
  std::thread writer([&] { client.Send(sent); });
  std::string back = client.Read(sent.size());
  writer.join();
  return back == sent ? "" : std::to_string(back.size()) + " of " + std::to_string(size) + " back";
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

struct Misbehaviour {
  const char* name;
  std::vector<std::string> flags;
  const char* error;  // empty: the session carries data afterwards and stops cleanly
};

void PrintTo(const Misbehaviour& c, std::ostream* out) { *out << c.name; }

class MisbehavingAgentTest : public ::testing::TestWithParam<Misbehaviour> {};

TEST_P(MisbehavingAgentTest, SessionSurvivesOrEndsWithOneClearError) {
  const Misbehaviour& c = GetParam();
  FakeAgent agent(c.flags);
  RunningSession session(agent);
  if (std::string(c.error).empty()) {
    EXPECT_EQ(BulkEcho(session.port(), 1536 << 10), "");
    EXPECT_EQ(EchoCheck(session.port(), 50000, 5000, 2), "");
    EXPECT_EQ(session.Stop(), "");
    EXPECT_EQ(Count(session.out(), "Listening on"), 1u) << session.out();
    std::set<uint32_t> ids;
    for (const auto& stream : agent.Events("stream")) ids.insert(stream["id"].get<uint32_t>());
    EXPECT_EQ(ids, (std::set<uint32_t>{3, 5}));  // one forwarder: ids go on, never restart
    EXPECT_EQ(agent.Events("handshake_response").size(), 1u);
    EXPECT_EQ(agent.Events("fault"), std::vector<nlohmann::json>{});
  } else {
    EchoCheck(session.port(), 100, 100);
    EXPECT_EQ(session.Wait(), std::string("failed: ") + c.error) << session.out();
  }
  EXPECT_EQ(session.terminated(), 1);
  EXPECT_EQ(FlagsThroughTerminate(agent),
            std::vector<uint32_t>{2});  // TerminateSession, before the call
}

INSTANTIATE_TEST_SUITE_P(
    Agents, MisbehavingAgentTest,
    ::testing::Values(
        Misbehaviour{"HandshakeCompleteTwice", {"-repeat-handshake", "complete"}, ""},
        Misbehaviour{"HandshakeCompleteTwiceWithAConnectionOpen",
                     {"-repeat-handshake", "complete-on-stream"},
                     ""},
        Misbehaviour{"HandshakeRequestAfterTheHandshake", {"-repeat-handshake", "request"}, ""},
        Misbehaviour{"GapAtTheNextMessageThenFilled", {"-gap-at", "5", "-gap-count", "1100"}, ""},
        Misbehaviour{"BadSmuxFrame", {"-bad-smux"}, "smux: frame of version 2"}),
    [](const auto& info) { return std::string(info.param.name); });

// Large messages behind a missing one: past the bytes the session holds, they are left
// unacknowledged, and come again from the agent once the gap is filled, all in order.
TEST(MisbehavingAgentTest, LargeMessagesBehindAGapAreHeldOnlyUpToTheByteBound) {
  // Messages of a whole smux frame, 32 KiB and its header, about 600 of them behind the gap:
  // some 19 MiB, past the bound.
  constexpr int64_t kGapAt = 5;
  FakeAgent agent({"-chunk", "32776", "-gap-at", std::to_string(kGapAt), "-gap-count", "600"});
  RunningSession session(agent);
  EXPECT_EQ(BulkEcho(session.port(), size_t{20} << 20), "");
  EXPECT_EQ(session.Stop(), "");
  std::set<int64_t> resent;
  for (const auto& event : agent.Events("resent")) resent.insert(event["sequence"].get<int64_t>());
  // The gap itself, then those refused: beyond what fits into the bound.
  resent.erase(kGapAt);
  ASSERT_FALSE(resent.empty()) << "nothing behind the gap was refused";
  EXPECT_GE(*resent.begin(), kGapAt + static_cast<int64_t>(kMaxHeldBytes / 32776) - 8);
  EXPECT_EQ(agent.Events("fault"), std::vector<nlohmann::json>{});
  EXPECT_EQ(session.terminated(), 1);
}

// The service drops every websocket right after its upgrade: a few resumes with back-off, then
// the session ends.
TEST(MisbehavingAgentTest, EveryWebsocketAfterTheFirstDroppedEndsAfterSixResumes) {
  FakeAgent agent({"-close-after", "30", "-drop-reconnects"});
  std::atomic<int> resumes = 0;
  Tuning tuning;
  tuning.reconnect_delay = std::chrono::milliseconds(5);
  RunningSession session(
      agent,
      [&] {
        ++resumes;
        return std::string("session-token-value");
      },
      tuning);
  EchoCheck(session.port(), 100000, 1000);
  EXPECT_EQ(session.Wait(), "failed: data channel lost repeatedly");
  EXPECT_EQ(resumes, 6);
  EXPECT_EQ(agent.Events("open").size(), 7u);  // the first and one per resume
  EXPECT_EQ(session.terminated(), 1);
}

// An agent that stops reading and sends a delivered message again and again: each copy is
// acknowledged, and the acknowledgements wait for the agent. Reading stops while they pile up,
// so the agent is held back instead of the session's memory growing with every copy.
TEST(MisbehavingAgentTest, AnAgentThatStopsReadingIsHeldBack) {
  constexpr int kCopies = 400000;  // some 80 MB of acknowledgements if all were taken
  FakeAgent agent({"-flood-deaf", std::to_string(kCopies)});
  RunningSession session(agent);
  // The flood ends, or stalls: its count stays the same for a second.
  int count = -1;
  for (auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
       std::chrono::steady_clock::now() < give_up;) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::vector<nlohmann::json> flooded = agent.Events("flooded");
    int now = flooded.empty() ? 0 : flooded.back()["count"].get<int>();
    if (now == kCopies || (now > 0 && now == count)) {
      count = now;
      break;
    }
    count = now;
  }
  EXPECT_GT(count, 0) << "the flood did not start";
  EXPECT_LT(count, kCopies) << "every copy was read while its acknowledgement waited";
  EXPECT_EQ(session.Stop(), "");
  EXPECT_EQ(session.terminated(), 1);
}

TEST(MisbehavingAgentTest, PeerTextsAreQuotedBeforeTheTerminal) {
  FakeAgent agent({"-customer-message", "note\x1b]0;title\x07", "-close-channel-output",
                   "bye\x1b[2J", "-close-channel-after", "3"});
  RunningSession session(agent);
  EchoCheck(session.port(), 100, 100);
  EXPECT_EQ(session.Wait(), "");
  EXPECT_EQ(session.out().find('\x1b'), std::string::npos) << session.out();
  EXPECT_THAT(session.out(), HasSubstr("note\\x1b]0;title\\a"));
  EXPECT_THAT(session.out(), HasSubstr("bye\\x1b[2J"));
  EXPECT_EQ(session.terminated(), 1);
}

}  // namespace
}  // namespace orvo::tunnel::session
