/*
 * Tests the websocket upgrade helpers against one fixed key and accept pair. It checks the key's
 * base64, the exact text of the request, and a table of server answers. In that table, each
 * answer's status and error text must match exactly, and for accepted answers header_size must end
 * just past the first blank line.
 */
#include "internal/tunnel/session/websocket_upgrade.h"

#include <gtest/gtest.h>

namespace orvo::tunnel::session {
namespace {

// The example of RFC 6455, section 1.3.
constexpr const char* kKey = "dGhlIHNhbXBsZSBub25jZQ==";
constexpr const char* kAccept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

TEST(WebsocketUpgradeTest, RequestAsksForAWebsocketWithTheKey) {
  // Sixteen plain letters stand in for the random bytes, so the encoded key can be compared with
  // the fixed kKey.
  const unsigned char sample[16] = {'t', 'h', 'e', ' ', 's', 'a', 'm', 'p',
                                    'l', 'e', ' ', 'n', 'o', 'n', 'c', 'e'};
  EXPECT_EQ(UpgradeKey(sample), kKey);
  // The whole request is compared byte for byte, so any change to header order or any extra header
  // fails here; the Host value is passed through as given, port included.
  EXPECT_EQ(UpgradeRequest("host:8443", "/path?q=1", kKey),
            "GET /path?q=1 HTTP/1.1\r\nHost: host:8443\r\nUpgrade: websocket\r\n"
            "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
            "Sec-WebSocket-Version: 13\r\n\r\n");
}

TEST(WebsocketUpgradeTest, AnswersAreCheckedToTheLetter) {
  using Status = UpgradeAnswer::Status;
  // A minimal accepted answer; several cases are built from it by appending bytes or cutting the
  // last one.
  const std::string good =
      std::string("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n") +
      "Connection: Upgrade\r\nSec-WebSocket-Accept: " + kAccept + "\r\n\r\n";
  // Each case holds the bytes read so far, the wanted status and the exact error text, which is
  // empty unless the answer is refused.
  struct {
    std::string answer;
    Status status;
    const char* error;
  } cases[] = {
      {good, Status::kAccepted, ""},
      {good + "\x82\x01x", Status::kAccepted, ""},  // frames right behind the header
      {std::string("HTTP/1.1 101 OK\r\nupgrade: WebSocket\r\nconnection: keep-alive, upgrade\r\n") +
           "sec-websocket-accept: " + kAccept + "\r\n\r\n",
       Status::kAccepted, ""},
      {good.substr(0, good.size() - 1), Status::kIncomplete, ""},
      {"HTTP/1.1 403 Forbidden\r\n\r\n", Status::kRefused, "declined with HTTP status 403"},
      {"HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\n\r\n", Status::kRefused,
       "the answer does not upgrade to a websocket"},
      {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
       "Sec-WebSocket-Accept: AAAA\r\n\r\n",
       Status::kRefused, "the answer's Sec-WebSocket-Accept does not match the key"},
      {"SSH-2.0-OpenSSH\r\n\r\n", Status::kRefused, "not an HTTP answer"},
      {"HTTP/1.1 101 OK\r\nX: " + std::string(9000, 'a'), Status::kRefused,
       "answer header too long"},
  };
  for (const auto& c : cases) {
    UpgradeAnswer answer = CheckUpgradeAnswer(c.answer, kKey);
    EXPECT_EQ(answer.status, c.status) << c.answer;
    EXPECT_EQ(answer.error, c.error) << c.answer;
    if (c.status == Status::kAccepted) {
      // header_size counts through the four bytes of the blank line, so bytes after it, as in the
      // frames case, are left for the caller.
      EXPECT_EQ(answer.header_size, c.answer.find("\r\n\r\n") + 4);
    }
  }
}

}  // namespace
}  // namespace orvo::tunnel::session
