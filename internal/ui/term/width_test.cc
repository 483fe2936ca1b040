/*
 * Checks the cell width of single runes and of whole lines, the truncation of styled lines, the
 * decoder's handling of invalid UTF-8, and word wrapping. Each test walks a table of inputs and
 * expected results; a failing rune is printed in hex.
 */
#include "internal/ui/term/width.h"

#include <gtest/gtest.h>

#include "internal/ui/term/screen.h"
#include "internal/ui/term/utf8.h"

namespace orvo::ui::term {
namespace {

struct RuneCase {
  char32_t rune;
  int width;
};

// Shown through the literal cases: 'a' and 'é' take one cell, '漢', 'あ' and 'Ａ' take two,
// box-drawing '─' takes one, and the tab takes none.
TEST(RuneWidthTest, Table) {
  const RuneCase cases[] = {
      {U'a', 1},    {U' ', 1},    {U'\t', 0},   {0x7F, 0},     {0x9B, 0},  {U'é', 1},  {0x0301, 0},
      {0x20DD, 0},  {0x200D, 0},  {0xFE0F, 0},  {U'漢', 2},    {U'あ', 2}, {U'한', 2}, {0x1161, 0},
      {U'Ａ', 2},   {0xFF61, 1},  {0x1F600, 2}, {0x1F44D, 2},  {U'─', 1},  {U'╭', 1},  {0x3000, 2},
      {0x20000, 2}, {0xE0100, 0}, {U'→', 1},    {0x10FFFF, 1},
  };
  for (const RuneCase& c : cases) {
    EXPECT_EQ(RuneWidth(c.rune), c.width) << std::hex << static_cast<uint32_t>(c.rune);
  }
}

struct TextCase {
  std::string text;
  int width;
};

// SGR and hyperlink escapes add no width, and an unfinished escape at the end adds none. Each
// invalid byte counts as one replacement rune of one cell. "日本語 text" is 3×2 + 1 + 4 = 11.
TEST(TextWidthTest, Table) {
  const TextCase cases[] = {
      {"", 0},
      {"hello", 5},
      {"漢字", 4},
      {"e\u0301te\u0301", 3},                       // combining acute accents
      {"\x1b[1;38;2;1;2;3mbold\x1b[0m", 4},         // SGR skipped
      {"\x1b]8;;http://x\x1b\\link\x1b]8;;\a", 4},  // hyperlink skipped
      {"a\x1b[", 1},                                // unfinished escape
      {"日本語 text", 11},
      {"\xff\xfe", 2},  // invalid bytes count as replacement runes
  };
  for (const TextCase& c : cases) EXPECT_EQ(TextWidth(c.text), c.width) << c.text;
}

TEST(TextWidthTest, BlockWidthIsWidestLine) {
  // The middle line has three wide characters, 6 cells, which beats 2 and 1.
  EXPECT_EQ(BlockWidth("ab\n漢字漢\nc"), 6);
  EXPECT_EQ(BlockWidth(""), 0);
}

struct TruncateCase {
  std::string line;
  int width;
  std::string want;
};

// Only whole characters are kept. At width 5, "漢字漢字" keeps two, because the third would need cells
// 5 and 6. Escapes take no cells, so the reset after the kept "bo" stays.
TEST(TruncateTest, Table) {
  const TruncateCase cases[] = {
      {"hello", 10, "hello"},
      {"hello", 3, "hel"},
      {"hello", 0, ""},
      {"漢字漢字", 5, "漢字"},  // a wide character never straddles the edge
      {"漢字漢字", 6, "漢字漢"},
      {"e\u0301e\u0301e\u0301", 2, "e\u0301e\u0301"},  // marks stay with their letter
      {"\x1b[1mbold\x1b[0m plain", 2, "\x1b[1mbo\x1b[0m"},
      {"\x1b[31mred\x1b[0m", 5, "\x1b[31mred\x1b[0m"},
  };
  for (const TruncateCase& c : cases) EXPECT_EQ(Truncate(c.line, c.width), c.want) << c.line;
}

struct DecodeCase {
  std::string bytes;
  std::u32string runes;
};

// In each case shown, every invalid byte yields one replacement rune. Valid text round-trips
// through FromRunes.
TEST(Utf8Test, DecodeTable) {
  const DecodeCase cases[] = {
      {"aé漢😀", U"aé漢😀"},
      {"\xc3", U"\uFFFD"},                      // cut sequence
      {"\xc0\xaf", U"\uFFFD\uFFFD"},            // overlong
      {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xe6\xbc", U"\uFFFD\uFFFD"},
      {"a\x80"
       "b",
       U"a\uFFFDb"},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(ToRunes(c.bytes), c.runes) << c.bytes;
  EXPECT_EQ(FromRunes(U"aé漢😀"), "aé漢😀");
}

// True only when the text ends inside a multi-byte sequence. A lead byte followed by ASCII is not
// partial, and neither is empty text.
TEST(Utf8Test, PartialRuneAtEnd) {
  EXPECT_TRUE(EndsInPartialRune("ab\xe6\xbc"));
  EXPECT_TRUE(EndsInPartialRune("\xf0\x9f"));
  EXPECT_FALSE(EndsInPartialRune("ab漢"));
  EXPECT_FALSE(
      EndsInPartialRune("\xe6"
                        "a"));
  EXPECT_FALSE(EndsInPartialRune(""));
}

struct WrapCase {
  std::string text;
  int width;
  std::vector<std::string> lines;
};

// Width counts cells: "漢字 漢字" is 4 + 1 + 4 = 9 cells and fits width 9. Blanks at the ends are
// dropped, and a word too long for the width stays whole on its own line.
TEST(WrapWordsTest, Table) {
  const WrapCase cases[] = {
      {"", 10, {""}},
      {"short", 10, {"short"}},
      {"exactly ten", 11, {"exactly ten"}},
      {"exactly ten", 10, {"exactly", "ten"}},
      {"one two three four", 9, {"one two", "three", "four"}},
      {"a  b   c", 3, {"a b", "c"}},  // runs of blanks become one
      {" leading and trailing ", 40, {"leading and trailing"}},
      {"averyveryverylongword x", 5, {"averyveryverylongword", "x"}},
      {"漢字 漢字 漢字", 9, {"漢字 漢字", "漢字"}},  // wide characters take two cells
      {"first line\nsecond line", 6, {"first", "line", "second", "line"}},
      {"no wrapping at all", 0, {"no wrapping at all"}},
  };
  for (const WrapCase& c : cases) {
    EXPECT_EQ(WrapWords(c.text, c.width), c.lines) << c.text << " in " << c.width;
  }
}

}  // namespace
}  // namespace orvo::ui::term
