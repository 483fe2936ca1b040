/*
 * Parameterized tables for CountRunes and IsUuid: each row pairs an input with the expected rune
 * count or verdict. PrintTo overloads make failures name the input text instead of dumping the
 * row's raw bytes.
 */
#include "sdk/api/field_rules.h"

#include <gtest/gtest.h>

namespace orvo::api {
namespace {

struct RuneCase {
  std::string text;
  std::size_t runes;
};

void PrintTo(const RuneCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class CountRunesTest : public testing::TestWithParam<RuneCase> {};

// The input is streamed once more so that a failure shows it escaped and quoted.
TEST_P(CountRunesTest, CountsCodePoints) {
  EXPECT_EQ(CountRunes(GetParam().text), GetParam().runes)
      << testing::PrintToString(GetParam().text);
}

// Malformed input is counted one rune per byte that starts no valid sequence. In "\xe2\x82" the
// third byte is missing, so SequenceLength returns 0 at the lead byte and again at the lone
// continuation byte, giving 2. In "\xf4\x90\x80\x80" the lead byte 0xF4 limits the second byte to
// 0x8F, so 0x90 fails and each of the four bytes counts alone. "a\x80b" gives 3 because the stray
// continuation byte counts as one rune between the letters.
INSTANTIATE_TEST_SUITE_P(Texts, CountRunesTest,
                         testing::Values(RuneCase{"", 0}, RuneCase{"abc", 3},
                                         RuneCase{"\xc3\xa4", 1}, RuneCase{"\xe2\x82\xac", 1},
                                         RuneCase{"\xf0\x9f\x98\x80", 1},
                                         // Bytes of invalid or incomplete sequences count one each.
                                         RuneCase{"\xff", 1}, RuneCase{"\xc3", 1},
                                         RuneCase{"\xe2\x82", 2},
                                         RuneCase{"\xc0\xaf", 2},          // overlong
                                         RuneCase{"\xed\xa0\x80", 3},      // surrogate
                                         RuneCase{"\xf4\x90\x80\x80", 4},  // above U+10FFFF
                                         RuneCase{"a\x80"
                                                  "b",
                                                  3}));

struct UuidCase {
  std::string text;
  bool valid;
};

void PrintTo(const UuidCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class IsUuidTest : public testing::TestWithParam<UuidCase> {};

TEST_P(IsUuidTest, MatchesWholeText) {
  EXPECT_EQ(IsUuid(GetParam().text), GetParam().valid) << GetParam().text;
}

// Only the hyphenated 36-character form passes, in upper- or lower-case hex. A non-hex 'g',
// missing hyphens, braces, or any leading or trailing whitespace fails.
INSTANTIATE_TEST_SUITE_P(Texts, IsUuidTest,
                         testing::Values(UuidCase{"123e4567-e89b-12d3-a456-426614174000", true},
                                         UuidCase{"123E4567-E89B-12D3-A456-42661417400F", true},
                                         UuidCase{"", false},
                                         UuidCase{"123e4567e89b12d3a456426614174000", false},
                                         UuidCase{"{123e4567-e89b-12d3-a456-426614174000}", false},
                                         UuidCase{" 123e4567-e89b-12d3-a456-426614174000", false},
                                         UuidCase{"123e4567-e89b-12d3-a456-426614174000 ", false},
                                         UuidCase{"123e4567-e89b-12d3-a456-426614174000\n", false},
                                         UuidCase{"123e4567-e89b-12d3-a456-42661417400g", false}));

}  // namespace
}  // namespace orvo::api
