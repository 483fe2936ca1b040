#include "internal/auth/loopback_http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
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
