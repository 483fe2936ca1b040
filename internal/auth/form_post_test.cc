/*
 * Checks that PostForm returns answer bodies up to kMaxAnswerBytes in full and throws past that,
 * against a loopback server started for each case.
 */
#include "internal/auth/form_post.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "testing/matchers/error_text.h"

namespace orvo::auth {
namespace {

using ::testing::HasSubstr;
using testing_support::ThrowsErrorText;

// A token endpoint on a free loopback port that answers every post with `body_bytes` bytes.
class SizedAnswerServer {
 public:
  explicit SizedAnswerServer(size_t body_bytes) {
    server_.Post("/token", [body_bytes](const httplib::Request&, httplib::Response& answer) {
      answer.set_content(std::string(body_bytes, 'a'), "application/json");
    });
    // Binding to a free port before listening gives the URL its port at once, with no chance of
    // picking a port that another process then takes.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is lost on a server not yet running.
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~SizedAnswerServer() {
    server_.stop();
    thread_.join();
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/token"; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

TEST(PostForm, AnswerBodiesAreBounded) {
  struct Case {
    size_t bytes;
    bool accepted;
  };
  // The cases sit on both sides of the bound: exactly kMaxAnswerBytes passes, while one byte more
  // fails just as a body sixty-four times the limit does.
  const Case cases[] = {
      {0, true},
      {4096, true},
      {kMaxAnswerBytes, true},
      {kMaxAnswerBytes + 1, false},
      {64 * kMaxAnswerBytes, false},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh server, stopped and joined when it leaves scope.
    SizedAnswerServer server(c.bytes);
    if (c.accepted) {
      EXPECT_EQ(PostForm(server.url(), {{"grant_type", "x"}}, "").body.size(), c.bytes);
      continue;
    }
    // The expected text spells out 1048576, the value of 1 << 20, so a change to kMaxAnswerBytes
    // needs this text changed with it.
    EXPECT_THAT(
        [&] {
          PostForm(server.url(), {{"grant_type", "x"}}, "");
        },
        ThrowsErrorText("Post \"" + server.url() + "\": answer body larger than 1048576 bytes"))
        << c.bytes;
  }
}

}  // namespace
}  // namespace orvo::auth
