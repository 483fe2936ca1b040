#include "internal/auth/loopback_http.h"

#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "testing/net/raw_client.h"

namespace orvo::auth {
namespace {

using testing_support::RawClient;

TEST(ParseRequestLine, Cases) {
  struct Case {
    std::string head;
    bool valid;
    std::string method;
    std::string target;
  };
  const Case cases[] = {
      {"GET /?code=a+b&state=s HTTP/1.1\r\nHost: x\r\n\r\n", true, "GET", "/?code=a+b&state=s"},
      {"POST /form HTTP/1.0\r\n", true, "POST", "/form"},
      {"M-SEARCH * HTTP/1.1\r\n", true, "M-SEARCH", "*"},
      {"GET /caf\xc3\xa9 HTTP/1.1\r\n", true, "GET", "/caf\xc3\xa9"},
      {"GET / HTTP/1.1", false, "", ""},       // no line end
      {"GET /\r\n", false, "", ""},            // no version
      {"GET  / HTTP/1.1\r\n", false, "", ""},  // two blanks
      {"GET / HTTP/1.1 \r\n", false, "", ""},
      {"GET / x HTTP/1.1\r\n", false, "", ""},
      {" / HTTP/1.1\r\n", false, "", ""},
      {"G(T / HTTP/1.1\r\n", false, "", ""},
      {"GET /a\tb HTTP/1.1\r\n", false, "", ""},
      {std::string("GET /a\0b HTTP/1.1\r\n", 19), false, "", ""},
      {"GET / HTTP/2.0\r\n", false, "", ""},
      {"GET / HTTP/1.\r\n", false, "", ""},
      {"GET / HTTP/1.11\r\n", false, "", ""},
      {"GET / http/1.1\r\n", false, "", ""},
      {"\r\n", false, "", ""},
  };
  for (const Case& c : cases) {
    std::optional<HttpRequest> request = ParseRequestLine(c.head);
    ASSERT_EQ(request.has_value(), c.valid) << c.head;
    if (!request) continue;
    EXPECT_EQ(request->method, c.method) << c.head;
    EXPECT_EQ(request->target, c.target) << c.head;
  }
}

class LoopbackHttpTest : public ::testing::Test {
 protected:
  LoopbackHttpTest()
      : server_(0, [this](const HttpRequest& request) {
          std::lock_guard lock(mutex_);
          seen_.push_back(request);
          if (request.target == "/throw") throw std::runtime_error("handler failed");
          return HttpResponse{.status = 200, .content_type = "text/test", .body = "hello"};
        }) {}

  // Sends `chunks` one by one on a fresh connection to the loopback address of `family` and
  // returns all of the answer.
  std::string Exchange(const std::vector<std::string>& chunks, int family = AF_INET) {
    testing_support::RawClient client(server_.port(), family);
    EXPECT_TRUE(client.connected());
    for (size_t i = 0; i < chunks.size(); ++i) {
      // Apart, so the server meets them in separate reads.
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_TRUE(client.Send(chunks[i]));
    }
    return client.ReadAll();
  }

  std::vector<HttpRequest> Seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  std::mutex mutex_;
  std::vector<HttpRequest> seen_;
  LoopbackHttpServer server_;
};

constexpr const char* kHello =
    "HTTP/1.1 200 OK\r\nContent-Type: text/test\r\nContent-Length: 5\r\nConnection: close\r\n\r\n"
    "hello";

// A request head of exactly `size` bytes, blank line included.
std::string HeadOfSize(size_t size) {
  std::string start = "GET / HTTP/1.1\r\nX-Pad: ";
  return start + std::string(size - start.size() - 4, 'a') + "\r\n\r\n";
}

TEST_F(LoopbackHttpTest, Exchanges) {
  struct Case {
    std::vector<std::string> chunks;
    std::string answer_start;  // what the answer starts with
    std::string method;        // what the handler saw; empty: it did not run
    std::string target;
  };
  const Case cases[] = {
      {{"GET /cb?code=x+y%21 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
       kHello,
       "GET",
       "/cb?code=x+y%21"},
      {{"DELETE /x HTTP/1.0\r\n\r\n"}, kHello, "DELETE", "/x"},
      {{"BREW /pot HTTP/1.1\r\n\r\n"}, kHello, "BREW", "/pot"},
      // The body is not read as a request of its own, nor does it cost the client the answer.
      {{"POST /form HTTP/1.1\r\nContent-Length: 11\r\n\r\nGET / HTTP/"}, kHello, "POST", "/form"},
      {{"GET /split HTTP/1.1\r\n", "Host: x\r\n\r", "\n"}, kHello, "GET", "/split"},
      {{"HEAD / HTTP/1.1\r\n\r\n"},
       "HTTP/1.1 200 OK\r\nContent-Type: text/test\r\nContent-Length: 5\r\nConnection: close\r\n"
       "\r\n",
       "HEAD",
       "/"},
      {{"GET /throw HTTP/1.1\r\n\r\n"}, "HTTP/1.1 500 Internal Server Error\r\n", "GET", "/throw"},
      {{"garbage\r\n\r\n"}, "HTTP/1.1 400 Bad Request\r\n", "", ""},
      {{"GET /?code=c&state=s\r\n\r\n"}, "HTTP/1.1 400 Bad Request\r\n", "", ""},
      {{"GET / HTTP/2\r\n\r\n"}, "HTTP/1.1 400 Bad Request\r\n", "", ""},
      {{HeadOfSize(8 * 1024)}, kHello, "GET", "/"},
      {{HeadOfSize(8 * 1024 + 1)}, "HTTP/1.1 431 Request Header Fields Too Large\r\n", "", ""},
      {{"GET /?code=c HTTP/1.1\r\n" + std::string(64 * 1024, 'a')},
       "HTTP/1.1 431 Request Header Fields Too Large\r\n",
       "",
       ""},
  };
  for (const Case& c : cases) {
    std::string label = c.chunks.front().substr(0, 40);
    size_t before = Seen().size();
    std::string answer = Exchange(c.chunks);
    EXPECT_TRUE(answer.starts_with(c.answer_start)) << label << "\n" << answer.substr(0, 200);
    if (c.answer_start == kHello || c.method == "HEAD") {
      EXPECT_EQ(answer, c.answer_start) << label;
    }
    std::vector<HttpRequest> seen = Seen();
    if (c.method.empty()) {
      EXPECT_EQ(seen.size(), before) << label << ": the handler ran";
      continue;
    }
    ASSERT_EQ(seen.size(), before + 1) << label;
    EXPECT_EQ(seen.back().method, c.method) << label;
    EXPECT_EQ(seen.back().target, c.target) << label;
  }
}

TEST_F(LoopbackHttpTest, ServesBothLoopbackAddressesOnOnePort) {
  if (!testing_support::HasIpv6Loopback())
    GTEST_SKIP() << "this machine has no IPv6 loopback address";
  EXPECT_EQ(Exchange({"GET /v6 HTTP/1.1\r\n\r\n"}, AF_INET6), kHello);
  EXPECT_EQ(Exchange({"GET /v4 HTTP/1.1\r\n\r\n"}, AF_INET), kHello);
  std::vector<HttpRequest> seen = Seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/v6");
  EXPECT_EQ(seen[1].target, "/v4");
  server_.Shutdown();
  EXPECT_FALSE(testing_support::RawClient(server_.port(), AF_INET6).connected())
      << "both stop listening";
}

TEST_F(LoopbackHttpTest, ClientThatClosesEarlyGetsNothingAndTheServerGoesOn) {
  {
    testing_support::RawClient half(server_.port());
    ASSERT_TRUE(half.Send("GET / HT"));
  }
  EXPECT_EQ(Exchange({"GET / HTTP/1.1\r\n\r\n"}), kHello);
  ASSERT_EQ(Seen().size(), 1u);
}

TEST_F(LoopbackHttpTest, BodySentAfterTheAnswerIsNotMetWithAReset) {
  testing_support::RawClient client(server_.port());
  ASSERT_TRUE(client.Send("POST / HTTP/1.1\r\nContent-Length: 200\r\n\r\n"));
  EXPECT_EQ(client.ReadAll(), kHello);
  // A reset would come back after the first part and fail the second.
  EXPECT_TRUE(client.Send(std::string(100, 'a')));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(client.Send(std::string(100, 'b')));
}

TEST_F(LoopbackHttpTest, SilentClientsBlockNeitherOthersNorShutdown) {
  testing_support::RawClient silent(server_.port());
  testing_support::RawClient half(server_.port());
  ASSERT_TRUE(half.Send("GET /never-finished HTTP/1.1\r\n"));
  ASSERT_TRUE(silent.connected() && half.connected());
  EXPECT_EQ(Exchange({"GET / HTTP/1.1\r\n\r\n"}), kHello);
  server_.Shutdown();
  EXPECT_EQ(silent.ReadAll(), "") << "dropped unanswered";
  EXPECT_EQ(half.ReadAll(), "");
  EXPECT_EQ(Seen().size(), 1u);
}

// A server whose handler answers requests for /now at once and holds every other until released,
// with no time limit on a request head that matters here: a connection the server closes before
// answering it was closed to make room.
class HoldingServer {
 public:
  HoldingServer()
      : server_(
            0,
            [this](const HttpRequest& request) {
              HttpResponse hello{.status = 200, .content_type = "text/test", .body = "hello"};
              if (request.target == "/now") return hello;
              std::unique_lock lock(mutex_);
              targets_.push_back(request.target);
              ++held_;
              changed_.notify_all();
              changed_.wait(lock, [this] { return released_; });
              return hello;
            },
            std::chrono::hours(1)) {}
  ~HoldingServer() { Release(); }  // before the server waits for its handlers

  int port() const { return server_.port(); }

  // Whether the handler holds `count` requests, within a bound that only a broken server meets.
  bool Holding(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return held_ == count; });
  }

  int Held() {
    std::lock_guard lock(mutex_);
    return held_;
  }

  // The targets of the requests the handler had, in the order it had them.
  std::vector<std::string> Targets() {
    std::lock_guard lock(mutex_);
    return targets_;
  }

  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int held_ = 0;
  std::vector<std::string> targets_;
  bool released_ = false;
  LoopbackHttpServer server_;
};

// Whether the server ended the connection in order, with no reset after: a reset that follows the
// end does not show in recv, which reports the end first, but takes the socket out of CLOSE_WAIT.
bool EndedInOrder(RawClient& client) {
  char byte = 0;
  tcp_info info{};
  socklen_t size = sizeof info;
  return recv(client.fd(), &byte, 1, MSG_DONTWAIT) == 0 &&
         getsockopt(client.fd(), IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
         info.tcpi_state == TCP_CLOSE_WAIT;
}

// Whether the server has closed its socket, for a connection it has ended already: what is sent
// to a closed one meets a reset, which hangs the socket up.
bool Closed(RawClient& client) {
  if (!client.Send("x")) return true;
  pollfd polled{.fd = client.fd(), .events = 0, .revents = 0};
  // A bound that only a server that kept the connection meets.
  return poll(&polled, 1, 30'000) == 1 && (polled.revents & POLLHUP) != 0;
}

// The server at its cap, then one more connection with a whole request: it takes the place of the
// oldest connection that has sent nothing, else of the oldest still sending its head, else of the
// oldest answered in full that has not hung up, or is closed unanswered when there is none.
TEST(LoopbackHttp, NewConnectionAtTheCapTakesThePlaceOfTheOldestNotAwaitingAnAnswer) {
  constexpr size_t kCap = 16;
  // What each of the connections open before does, in the order they came: 'S' sends nothing,
  // 'P' part of its head, 'W' a whole request, which the handler holds, 'A' a whole request whose
  // whole answer it reads, and then it never hangs up.
  struct Case {
    std::string open;
    int dropped;  // which of them the server closes; -1: none, and the new one is closed
  };
  const Case cases[] = {
      {std::string(kCap, 'S'), 0},
      {"W" + std::string(kCap - 1, 'S'), 1},
      {"P" + std::string(kCap - 1, 'S'), 1},
      {"PPWS" + std::string(kCap - 4, 'W'), 3},
      {"WPP" + std::string(kCap - 3, 'W'), 1},
      {std::string(kCap - 1, 'W') + "P", kCap - 1},
      {"WWSWP" + std::string(kCap - 5, 'W'), 2},
      {"WWPWS" + std::string(kCap - 5, 'W'), 4},
      {std::string(kCap, 'W'), -1},
      {std::string(kCap, 'A'), 0},
      {"AS" + std::string(kCap - 2, 'W'), 1},
      {"AP" + std::string(kCap - 2, 'A'), 1},
      {"WWA" + std::string(kCap - 4, 'W') + "A", 2},
  };
  const std::string part = "GET /part HTTP/1.1\r\nHost: x\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open);
    ASSERT_EQ(c.open.size(), kCap);
    HoldingServer server;
    std::vector<std::unique_ptr<RawClient>> open;
    int whole = 0;
    for (char kind : c.open) {
      open.push_back(std::make_unique<RawClient>(server.port()));
      ASSERT_TRUE(open.back()->connected());
      if (kind == 'P') {
        ASSERT_TRUE(open.back()->Send(part));
      }
      if (kind == 'W') {
        ASSERT_TRUE(open.back()->Send("GET /whole HTTP/1.1\r\n\r\n"));
        ++whole;
      }
      if (kind == 'A') {
        ASSERT_TRUE(open.back()->Send("GET /now HTTP/1.1\r\n\r\n"));
        ASSERT_EQ(open.back()->ReadAll(), kHello);
      }
    }
    ASSERT_TRUE(server.Holding(whole));
    // Accepted after all of them: a listener hands out connections in the order they came.
    RawClient late(server.port());
    ASSERT_TRUE(late.connected());
    late.Send("GET /late HTTP/1.1\r\n\r\n");  // may fail once the server has reset it
    if (c.dropped < 0) {
      EXPECT_EQ(late.ReadAll(), "") << "closed unanswered";
      EXPECT_EQ(server.Held(), whole);
    } else {
      ASSERT_TRUE(server.Holding(whole + 1)) << "the new one is served";
    }
    server.Release();
    if (c.dropped >= 0) {
      EXPECT_EQ(late.ReadAll(), kHello);
    }
    for (size_t i = 0; i < kCap; ++i) {
      RawClient& client = *open[i];
      bool dropped = static_cast<int>(i) == c.dropped;
      if (c.open[i] == 'A') {
        // Answered before, so closed or kept, it has seen the end; the one closed went without
        // a reset.
        EXPECT_TRUE(EndedInOrder(client)) << i;
        if (dropped) {
          EXPECT_TRUE(Closed(client)) << i << ": closed to make room";
        }
        continue;
      }
      if (dropped) {
        EXPECT_EQ(client.ReadAll(), "") << i << ": closed unanswered";
        continue;
      }
      // The others were kept: those still sending can finish their request.
      if (c.open[i] == 'S') {
        EXPECT_TRUE(client.Send(part)) << i;
      }
      if (c.open[i] != 'W') {
        EXPECT_TRUE(client.Send("\r\n")) << i;
      }
      EXPECT_EQ(client.ReadAll(), kHello) << i;
    }
  }
}

// Waits until the server's side has taken in all that `client` sent, as its acknowledgement shows.
bool Arrived(RawClient& client) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    int unacknowledged = 0;
    if (ioctl(client.fd(), SIOCOUTQ, &unacknowledged) != 0) return false;
    if (unacknowledged == 0) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The browser's redirect has arrived in full when one connection too many comes, read by its
// thread or still waiting in the socket: it is answered and the place goes to a connection that
// has sent nothing. Many rounds, as which of the two the redirect meets is up to the scheduler.
TEST(LoopbackHttp, RedirectThatHasArrivedIsNotDroppedAtTheCap) {
  constexpr int kRounds = 300;
  constexpr size_t kCap = 16;
  const std::string target = "/?code=the-code&state=the-state";
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    HoldingServer server;
    std::vector<std::unique_ptr<RawClient>> open;
    for (size_t i = 0; i < kCap; ++i) {
      open.push_back(std::make_unique<RawClient>(server.port()));
      ASSERT_TRUE(open.back()->connected());
    }
    RawClient& browser = *open.front();
    ASSERT_TRUE(browser.Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    ASSERT_TRUE(Arrived(browser));
    RawClient late(server.port());
    ASSERT_TRUE(late.connected());
    ASSERT_TRUE(server.Holding(1)) << "the redirect reaches the handler";
    ASSERT_EQ(server.Targets(), std::vector<std::string>{target});
    ASSERT_EQ(open[1]->ReadAll(), "") << "the oldest that has sent nothing makes room";
    server.Release();
    ASSERT_EQ(browser.ReadAll(), kHello);
    ASSERT_TRUE(late.Send("GET /late HTTP/1.1\r\n\r\n"));
    ASSERT_EQ(late.ReadAll(), kHello) << "the new one keeps its place";
  }
}

TEST(LoopbackHttp, ShutdownRightAfterTheHandlerStillDeliversTheAnswer) {
  std::promise<void> handled;
  LoopbackHttpServer server(0, [&handled](const HttpRequest&) {
    handled.set_value();
    return HttpResponse{.status = 200, .content_type = "text/test", .body = "hello"};
  });
  testing_support::RawClient client(server.port());
  ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\n\r\n"));
  handled.get_future().wait();
  server.Shutdown();
  EXPECT_EQ(client.ReadAll(), kHello);
}

TEST_F(LoopbackHttpTest, ShutdownRefusesNewConnections) {
  server_.Shutdown();
  server_.Shutdown();
  EXPECT_FALSE(testing_support::RawClient(server_.port()).connected());
}

}  // namespace
}  // namespace orvo::auth
