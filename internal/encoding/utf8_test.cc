#include "internal/encoding/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace orvo::encoding {
namespace {

TEST(Utf8, IsValidUtf8TakesOnlyWellFormedSequences) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {std::string("nul\0", 4), true},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82 \xf4\x8f\xbf\xbf", true},
      {"\xef\xbf\xbd", true},  // U+FFFD written out
      {"\x80", false},
      {"cut \xe2\x82", false},
      {"\xf0\x9f\x99", false},
      {"overlong \xc0\xaf", false},
      {"overlong \xe0\x80\xaf", false},
      {"surrogate \xed\xa0\x80", false},
      {"past max \xf4\x90\x80\x80", false},
      {"\xff", false},
      {"\xce\xba\xe1\xbd\xb9\xcf\x83\xce\xbc\xce\xb5\xed\xa0\x80", false},  // after valid text
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace orvo::encoding
