/*
 * Checks that case folding touches only A-Z and a-z: the punctuation just beside those ranges,
 * multi-byte UTF-8 and 0xff pass unchanged. Comparison ignoring case needs equal lengths and
 * treats the two bytes of an accented capital and small letter as different.
 */
#include "internal/ascii.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

TEST(AsciiTest, OnlyLettersOfAsciiFold) {
  struct {
    std::string text, lower, upper;
  } cases[] = {
      {"Content-TYPE", "content-type", "CONTENT-TYPE"},
      {"@[`{", "@[`{", "@[`{"},  // the neighbours of A-Z and a-z
      {"\xc3\x84rger\xff", "\xc3\x84rger\xff", "\xc3\x84RGER\xff"},  // other bytes as they are
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AsciiLower(c.text), c.lower) << c.text;
    EXPECT_EQ(AsciiUpper(c.text), c.upper) << c.text;
  }
  EXPECT_TRUE(AsciiEqualsIgnoringCase("WebSocket", "websocket"));
  EXPECT_FALSE(AsciiEqualsIgnoringCase("websocket", "websockets"));
  EXPECT_FALSE(AsciiEqualsIgnoringCase("\xc3\x84", "\xc3\xa4"));
}

}  // namespace
}  // namespace orvo
