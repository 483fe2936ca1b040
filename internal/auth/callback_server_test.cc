/*
 * Exercises CallbackServer over real loopback connections. Each fixture starts a server expecting
 * the state "the-state" on a free port, with a client aimed at it. Requests go out through httplib
 * or raw sockets. What was handed over is read back with a pre-stopped Wait, so the checks never
 * block. The cases cover page content, independence from method and path, first-only hand-over,
 * error redirects, malformed requests, IPv6, idle connections and ports held by other listeners.
 */
#include "internal/auth/callback_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <vector>

#include "internal/auth/callback_page.h"
#include "internal/error.h"
#include "testing/net/raw_client.h"

namespace orvo::auth {
namespace {

using Kind = CallbackServer::Outcome::Kind;
using testing_support::RawClient;

class CallbackServerTest : public ::testing::Test {
 protected:
  // Port 0 lets the server pick a free port. server_ is declared before client_, so its port is
  // known when the client is built.
  CallbackServerTest() : server_("the-state", 0), client_("127.0.0.1", server_.port()) {
    // With encoding off, the query goes out verbatim, so "+" and "%xx" reach the server as a
    // browser would send them.
    client_.set_url_encode(false);  // sent as a browser sends the redirect
  }

  httplib::Result Get(const std::string& path) { return client_.Get(path.c_str()); }

  // Whether something was handed over: a stopped wait returns at once when nothing was.
  std::optional<CallbackServer::Outcome> HandedOver() {
    // A token that is already stopped makes Wait return at once. The predicate is checked before
    // the stop counts, so Wait gives the slot's outcome if there is one and kStopped otherwise.
    std::stop_source stopped;
    stopped.request_stop();
    CallbackServer::Outcome outcome = server_.Wait(stopped.get_token());
    if (outcome.kind == Kind::kStopped) return std::nullopt;
    return outcome;
  }

  CallbackServer server_;
  httplib::Client client_;
};

TEST_F(CallbackServerTest, EveryRequestGetsTheSuccessPage) {
  // These cover no query, a foreign state, the state without a code, and a foreign error. None of
  // them hands over, and all get the success page.
  for (const char* path : {"/", "/favicon.ico", "/?code=c&state=other", "/?state=the-state",
                           "/?error=access_denied&state=other"}) {
    auto answer = Get(path);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 200) << path;
    EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(answer->body, SuccessPage()) << path;
  }
  // Handle reads only the target's query, so a POST body carries no parameters.
  auto posted = client_.Post("/anything", "x", "text/plain");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->body, SuccessPage());
  EXPECT_FALSE(HandedOver()) << "no code with this sign-in's state came";
}

TEST_F(CallbackServerTest, AnyMethodGetsThePage) {
  std::vector<std::pair<std::string, httplib::Result>> answers;
  // This DELETE carries a code, but its state is foreign.
  answers.emplace_back("DELETE", client_.Delete("/?code=c&state=other"));
  answers.emplace_back("PUT", client_.Put("/", "x", "text/plain"));
  answers.emplace_back("PATCH", client_.Patch("/", "x", "text/plain"));
  answers.emplace_back("OPTIONS", client_.Options("/"));
  for (const auto& [method, answer] : answers) {
    ASSERT_TRUE(answer) << method;
    EXPECT_EQ(answer->status, 200) << method;
    EXPECT_EQ(answer->body, SuccessPage()) << method;
  }
  EXPECT_FALSE(HandedOver());
}

TEST_F(CallbackServerTest, HandsOverWhateverTheMethod) {
  // Handle ignores the method, so a matching DELETE hands over just as a GET would.
  ASSERT_TRUE(client_.Delete("/?code=by-delete&state=the-state"));
  auto outcome = HandedOver();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->code, "by-delete");
}

TEST_F(CallbackServerTest, MalformedOrOversizedRequestIsRefusedWithoutHandOver) {
  struct Case {
    std::string request;
    std::string status_line;
  };
  const Case cases[] = {
      {"GET /?code=c&state=the-state\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
      {"GET /?code=c&state=the-state HTTP/2.0\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
      {"GET /?code=c&state=the state HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
      {"GET /?code=c&state=the-state HTTP/1.1\r\nX-Pad: " + std::string(9000, 'a') + "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
  };
  for (const Case& c : cases) {
    testing_support::RawClient client(server_.port());
    ASSERT_TRUE(client.Send(c.request));
    std::string answer = client.ReadAll();
    EXPECT_TRUE(answer.starts_with(c.status_line)) << c.request.substr(0, 60) << "\n" << answer;
  }
  EXPECT_FALSE(HandedOver());
}

TEST_F(CallbackServerTest, SuccessPageIsTheFixedDocument) {
  std::string_view page = SuccessPage();
  // Pins the exact length, so any edit to the page is noticed here.
  EXPECT_EQ(page.size(), 1383u);
  for (const char* part :
       {"<title>Authentication Successful</title>", "<h1>Authentication Successful</h1>",
        "You may now close this tab and return to your terminal."}) {
    EXPECT_NE(page.find(part), std::string_view::npos) << part;
  }
  // The page must reference nothing outside itself and run no script.
  for (const char* absent : {"<script", "src=", "href=", "url("}) {
    EXPECT_EQ(page.find(absent), std::string_view::npos) << absent;
  }
}

TEST_F(CallbackServerTest, HandsOverTheFirstCodeOnly) {
  ASSERT_TRUE(Get("/?code=first&state=the-state"));
  // The second request is answered but dropped, because the slot already holds the first.
  ASSERT_TRUE(Get("/?code=second&state=the-state"));
  auto outcome = HandedOver();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, Kind::kCode);
  EXPECT_EQ(outcome->code, "first");
}

TEST_F(CallbackServerTest, HandsOverAnEmptyCode) {
  // A code that is present but empty still counts as a code.
  ASSERT_TRUE(Get("/?code=&state=the-state"));
  auto outcome = HandedOver();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, Kind::kCode);
  EXPECT_EQ(outcome->code, "");
}

TEST_F(CallbackServerTest, ErrorRedirectShowsTheFailurePageAndEndsTheWait) {
  // The "+" in the description must arrive decoded as a blank.
  auto answer = Get("/?error=access_denied&error_description=User+declined&state=the-state");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, FailurePage());
  // This token never stops, so the call returns only because the error already filled the slot.
  auto outcome = server_.Wait(std::stop_token());
  EXPECT_EQ(outcome.kind, Kind::kError);
  EXPECT_EQ(outcome.error, "access_denied");
  EXPECT_EQ(outcome.description, "User declined");
}

TEST_F(CallbackServerTest, WaitEndsWhenStopped) {
  std::stop_source stop;
  // The stop may land before Wait starts or while it sleeps. Either way the empty slot yields
  // kStopped.
  std::thread stopper([&] { stop.request_stop(); });
  EXPECT_EQ(server_.Wait(stop.get_token()).kind, Kind::kStopped);
  stopper.join();
}

TEST_F(CallbackServerTest, ShutdownStopsListening) {
  server_.Shutdown();
  // A second Shutdown must do no harm. Afterwards a request gets no answer at all.
  server_.Shutdown();
  EXPECT_FALSE(Get("/"));
}

TEST_F(CallbackServerTest, HandsOverACodeArrivingOnIpv6) {
  if (!testing_support::HasIpv6Loopback())
    GTEST_SKIP() << "this machine has no IPv6 loopback address";
  // A raw socket over IPv6 shows that the server listens on [::1] as well as on 127.0.0.1.
  testing_support::RawClient browser(server_.port(), AF_INET6);
  ASSERT_TRUE(
      browser.Send("GET /?code=by-ipv6&state=the-state HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  EXPECT_TRUE(browser.ReadAll().starts_with("HTTP/1.1 200 OK\r\n"));
  auto outcome = HandedOver();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->code, "by-ipv6");
}

// Idle connections, a local program's or the browser's speculative ones, fill every place the
// server has: the browser's redirect still gets its page and ends the sign-in.
TEST_F(CallbackServerTest, RedirectIsServedWhenIdleConnectionsFillTheServer) {
  std::vector<std::unique_ptr<RawClient>> idle;
  // Sixteen connections that connect and send nothing, held open until the test ends.
  for (int i = 0; i < 16; ++i) {
    idle.push_back(std::make_unique<RawClient>(server_.port()));
    ASSERT_TRUE(idle.back()->connected());
  }
  auto answer = Get("/?code=past-the-idle&state=the-state");
  ASSERT_TRUE(answer) << "the redirect was closed unanswered";
  EXPECT_EQ(answer->body, SuccessPage());
  auto outcome = HandedOver();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->code, "past-the-idle");
}

// A listener on the loopback address of `family` at a port that is free on that of `other` too:
// any connection of the machine's may have the same number as its own port there.
std::unique_ptr<testing_support::PortHolder> HoldPortFreeOnTheOther(int family, int other) {
  // The IPv4 loopback is taken as always present, the IPv6 one only when the machine has it.
  const bool other_exists = other == AF_INET || testing_support::HasIpv6Loopback();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto holder = std::make_unique<testing_support::PortHolder>(family, 0);
    // The temporary holder binds the same port on the other family and closes at once, which shows
    // the port was free there too. Otherwise another port is tried, up to 100 times, before giving
    // nullptr.
    if (holder->listening() &&
        (!other_exists || testing_support::PortHolder(other, holder->BoundPort()).listening())) {
      return holder;
    }
  }
  return nullptr;
}

// Either loopback address held by another program at the port: no server, and neither address
// is kept.
TEST(CallbackServer, PortHeldOnEitherLoopbackAddress) {
  struct Case {
    int family;
    const char* address;
    int other;
  };
  const Case cases[] = {{AF_INET, "127.0.0.1", AF_INET6}, {AF_INET6, "[::1]", AF_INET}};
  for (const Case& c : cases) {
    if (c.family == AF_INET6 && !testing_support::HasIpv6Loopback()) {
      // GTEST_SKIP ends the whole test, but only after the IPv4 case has run.
      GTEST_SKIP() << "this machine has no IPv6 loopback address";
    }
    auto holder = HoldPortFreeOnTheOther(c.family, c.other);
    ASSERT_TRUE(holder) << c.address;
    int port = holder->BoundPort();
    try {
      // Construction must throw; a server that gets this far listened on the held port.
      CallbackServer server("s", port);
      ADD_FAILURE() << "listened on a taken port: " << c.address;
    } catch (const Error& error) {
      // The message names the held address, with brackets around the IPv6 one, and the port.
      EXPECT_EQ(error.what(), "listen tcp " + std::string(c.address) + ":" + std::to_string(port) +
                                  ": Address already in use");
    }
    // Binding the other family now succeeds, so the server gave up the address it had already
    // taken before it failed.
    if (c.other == AF_INET || testing_support::HasIpv6Loopback()) {
      EXPECT_TRUE(testing_support::PortHolder(c.other, port).listening())
          << c.address << ": the other one is free";
    }
  }
}

}  // namespace
}  // namespace orvo::auth
