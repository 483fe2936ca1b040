/*
 * Runs AnswerClose over a table of received close payloads and checks three things for each: the
 * answer payload, the code reported back, and the kind of refusal, so echoed codes, dropped
 * reasons and every refused form are pinned together.
 */
#include "internal/tunnel/session/websocket_close.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvo::tunnel::session {
namespace {

// A close payload as the wire carries it: the two code bytes, then the reason bytes unchanged.
std::string Code(uint16_t code, std::string_view reason = "") {
  return ClosePayload(code) + std::string(reason);
}

// The cases sit on both sides of each edge of the sendable ranges (999/1000, 1003/1004, 1014/1015,
// 2999/3000, 4999/5000); a bad code or a one-byte payload is answered with 1002, a bad reason with
// 1007, and a valid reason is never echoed back.
TEST(WebsocketCloseTest, AServersCloseIsEchoedOnlyWhenItsCodeMayBeSent) {
  struct {
    std::string received;
    std::string answer;
    std::optional<uint16_t> code;
    std::optional<Refusal> refused;
  } cases[] = {
      {"", "", std::nullopt, std::nullopt},
      {Code(1000), Code(1000), 1000, std::nullopt},
      {Code(1001, "going away"), Code(1001), 1001, std::nullopt},
      {Code(1003), Code(1003), 1003, std::nullopt},
      {Code(1007), Code(1007), 1007, std::nullopt},
      {Code(1014), Code(1014), 1014, std::nullopt},
      {Code(3000), Code(3000), 3000, std::nullopt},
      {Code(4999, "caf\xc3\xa9"), Code(4999), 4999, std::nullopt},
      {Code(1000, "\xef\xbf\xbd"), Code(1000), 1000, std::nullopt},
      // Codes no endpoint may put in a close frame.
      {"\x03", Code(1002), std::nullopt, Refusal::kBadClose},
      {Code(0), Code(1002), std::nullopt, Refusal::kBadClose},
      {Code(999), Code(1002), std::nullopt, Refusal::kBadClose},
      {Code(1004), Code(1002), std::nullopt, Refusal::kBadClose},
      {Code(1005), Code(1002), std::nullopt, Refusal::kBadClose},
      {Code(1006), Code(1002), std::nullopt, Refusal::kBadClose},
      {Code(1015), Code(1002), std::nullopt, Refusal::kBadClose},
      {Code(1016), Code(1002), std::nullopt, Refusal::kBadClose},
      {Code(2999), Code(1002), std::nullopt, Refusal::kBadClose},
      {Code(5000), Code(1002), std::nullopt, Refusal::kBadClose},
      {Code(65535), Code(1002), std::nullopt, Refusal::kBadClose},
      // A reason that is not UTF-8.
      {Code(1000, "\xff"), Code(1007), std::nullopt, Refusal::kCloseReasonNotUtf8},
      {Code(1000, "cut \xe2\x82"), Code(1007), std::nullopt, Refusal::kCloseReasonNotUtf8},
      {Code(1001, "\xed\xa0\x80"), Code(1007), std::nullopt, Refusal::kCloseReasonNotUtf8},
  };
  for (const auto& c : cases) {
    CloseAnswer answer = AnswerClose(c.received);
    EXPECT_EQ(answer.payload, c.answer) << testing::PrintToString(c.received);
    EXPECT_EQ(answer.code, c.code) << testing::PrintToString(c.received);
    // A missing refusal becomes nullopt, so accepted cases compare equal to their std::nullopt
    // entry.
    std::optional<Refusal> why;
    if (answer.refused) why = answer.refused->why;
    EXPECT_EQ(why, c.refused) << testing::PrintToString(c.received);
  }
}

}  // namespace
}  // namespace orvo::tunnel::session
