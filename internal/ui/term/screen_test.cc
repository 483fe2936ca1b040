/*
 * Checks Screen drawing through a table of cases, each a grid size, a series of Draw calls and the
 * expected String output, and checks that parsing a styled line into glyphs and joining them back
 * keeps the text, with the final reset written as "\x1b[0m".
 */
#include "internal/ui/term/screen.h"

#include <gtest/gtest.h>

namespace orvo::ui::term {
namespace {

struct DrawStep {
  int x, y;
  std::string text;
};

struct ScreenCase {
  std::string name;
  int width, height;
  std::vector<DrawStep> steps;
  std::string want;
};

TEST(ScreenTest, DrawTable) {
  const ScreenCase cases[] = {
      {"blank", 3, 2, {}, "\n"},
      {"placed text", 6, 2, {{2, 1, "ab"}}, "\n  ab"},
      {"clipped right and below", 4, 2, {{1, 1, "abcdef\nnext"}}, "\n abc"},
      {"clipped left", 4, 1, {{-2, 0, "abcdef"}}, "cdef"},
      {"wide char cut by the right edge", 3, 1, {{0, 0, "a漢字"}}, "a漢"},
      {"wide char cut by the left edge", 4, 1, {{-1, 0, "漢ab"}}, " ab"},
      {"overwriting half a wide char blanks the rest", 4, 1, {{0, 0, "漢字"}, {1, 0, "x"}}, " x字"},
      {"second half overwritten", 4, 1, {{0, 0, "漢字"}, {2, 0, "y"}}, "漢y"},
      {"combining marks stay", 4, 1, {{0, 0, "e\u0301x"}}, "e\u0301x"},
      {"styles kept per cell",
       5,
       1,
       {{0, 0, "\x1b[1mab\x1b[0mc"}, {1, 0, "\x1b[31mZ"}},
       "\x1b[1ma\x1b[0m\x1b[31mZ\x1b[0mc"},
  };
  for (const ScreenCase& c : cases) {
    Screen screen(c.width, c.height);
    for (const DrawStep& step : c.steps) screen.Draw(step.x, step.y, step.text);
    // String joins rows with '\n' and drops trailing unstyled blanks, so a blank 3 by 2 grid reads
    // as "\n" and no expected text ends in spaces.
    EXPECT_EQ(screen.String(), c.want) << c.name;
  }
}

TEST(ScreenTest, ParseAndJoinRoundTrip) {
  const std::string line = "\x1b[1;32mgo\x1b[0m 漢 \x1b[2mfaint\x1b[m";
  // The closing "\x1b[m" is parsed as a pen change, and JoinGlyphs writes its own "\x1b[0m" at the
  // end, so the round trip returns that spelling instead.
  EXPECT_EQ(JoinGlyphs(ParseLine(line)), "\x1b[1;32mgo\x1b[0m 漢 \x1b[2mfaint\x1b[0m");
  const std::vector<Glyph> glyphs = ParseLine("a漢");
  // Three glyphs: "a", then the two cells of the wide character, the second holding empty text
  // with width 0.
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_EQ(glyphs[1].width, 2);
  EXPECT_EQ(glyphs[2].width, 0);
}

}  // namespace
}  // namespace orvo::ui::term
