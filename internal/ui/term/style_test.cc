/*
 * Checks Style::Render against exact strings across profiles, from plain text through padding to a
 * framed box, checks that every framed line has one width whatever characters it holds, and pins
 * how SplitLines treats empty text and a trailing newline.
 */
#include "internal/ui/term/style.h"

#include <gtest/gtest.h>

#include "internal/ui/term/width.h"

namespace orvo::ui::term {
namespace {

constexpr Style kBox = Style()
                           .Foreground(Color::Hex("#22C55E"))
                           .Border(kRoundedBorder)
                           .BorderForeground(Color::Hex("#22C55E"))
                           .Padding(0, 1);

struct RenderCase {
  std::string name;
  Style style;
  std::string text;
  ColorProfile profile;
  std::string want;
};

TEST(StyleTest, RenderTable) {
  // The true-colour sequence of #22C55E: 0x22, 0xC5 and 0x5E are 34, 197 and 94.
  const std::string g = "\x1b[38;2;34;197;94m";
  const std::string r = "\x1b[0m";
  const RenderCase cases[] = {
      {"plain", Style(), "text", ColorProfile::kTrueColor, "text"},
      {"bold colour off", Style().Bold(), "text", ColorProfile::kNone, "text"},
      {"bold on", Style().Bold(), "text", ColorProfile::kAnsi16, "\x1b[1mtext\x1b[0m"},
      {"bold monochrome keeps attributes", Style().Bold().Foreground(Color::Basic(1)), "t",
       ColorProfile::kMonochrome, "\x1b[1mt\x1b[0m"},
      {"faint", Style().Faint(), "x", ColorProfile::kAnsi256, "\x1b[2mx\x1b[0m"},
      {"padding", Style().Padding(1, 2), "ab", ColorProfile::kNone, "      \n  ab  \n      "},
      {"box off", kBox, "done", ColorProfile::kNone, "╭──────╮\n│ done │\n╰──────╯"},
      {"box multi-line pads to widest", kBox, "a\nlonger", ColorProfile::kNone,
       "╭────────╮\n│ a      │\n│ longer │\n╰────────╯"},
      {"box empty last line", kBox, "ok\n", ColorProfile::kNone, "╭────╮\n│ ok │\n│    │\n╰────╯"},
      {"box empty text", kBox, "", ColorProfile::kNone, "╭──╮\n│  │\n╰──╯"},
      {"box wide characters", kBox, "漢字\nab", ColorProfile::kNone,
       "╭──────╮\n│ 漢字 │\n│ ab   │\n╰──────╯"},
      {"box combining marks", kBox, "e\u0301t\u00e9", ColorProfile::kNone,
       "╭─────╮\n│ e\u0301t\u00e9 │\n╰─────╯"},
      {"tabs become blanks", Style(), "a\tb", ColorProfile::kNone, "a    b"},
      {"box on", kBox, "done", ColorProfile::kTrueColor,
       g + "╭──────╮" + r + "\n" + g + "│" + r + " " + g + "done" + r + " " + g + "│" + r + "\n" +
           g + "╰──────╯" + r},
      {"box on, 256 colours", kBox, "ok", ColorProfile::kAnsi256,
       "\x1b[38;5;41m╭────╮\x1b[0m\n\x1b[38;5;41m│\x1b[0m \x1b[38;5;41mok\x1b[0m "
       "\x1b[38;5;41m│\x1b[0m\n\x1b[38;5;41m╰────╯\x1b[0m"},
  };
  for (const RenderCase& c : cases) {
    EXPECT_EQ(c.style.Render(c.text, c.profile), c.want) << c.name;
  }
}

TEST(StyleTest, FramedLinesShareOneWidth) {
  // The widest line is 8 cells, plus 2 of padding and 2 sides, so every line measures 12; the
  // escape sequences count as no cells.
  const std::string box = kBox.Render("x\n漢字漢字\nabc", ColorProfile::kTrueColor);
  for (const std::string& line : SplitLines(box)) EXPECT_EQ(TextWidth(line), 12) << line;
}

TEST(StyleTest, SplitLines) {
  EXPECT_EQ(SplitLines(""), std::vector<std::string>{""});
  EXPECT_EQ(SplitLines("a\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(SplitLines("a\nb"), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace orvo::ui::term
