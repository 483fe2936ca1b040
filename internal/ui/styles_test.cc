/*
 * Checks the text the shared styles render under each colour profile and the cell width of a
 * framed box. It also checks how Render without a profile follows the probed standard output and
 * environment, and how the table style frames a table and upper-cases its headers.
 */
#include "internal/ui/styles.h"

#include <gtest/gtest.h>

#include <map>

#include "internal/ui/term/probe.h"
#include "internal/ui/term/width.h"
#include "testing/termprobe/fixed_probe.h"

namespace orvo::ui {
namespace {

using term::ColorProfile;

struct StyleCase {
  std::string name;
  term::Style style;
  std::string text;
  ColorProfile profile;
  std::string want;
};

TEST(StylesTest, RenderTable) {
  // The true-colour foreground sequences that the box styles emit for their two colours.
  const std::string green = "\x1b[38;2;34;197;94m", blue = "\x1b[38;2;59;130;246m";
  const std::string reset = "\x1b[0m";
  // framed builds the coloured box: each border piece and the text are coloured and reset
  // separately, while the padding blanks stay plain; inner is the number of edge cells between the
  // corners.
  auto framed = [&](const std::string& c, const std::string& text, int inner) {
    std::string edge;
    for (int i = 0; i < inner; ++i) edge += "─";
    return c + "╭" + edge + "╮" + reset + "\n" + c + "│" + reset + " " + c + text + reset + " " +
           c + "│" + reset + "\n" + c + "╰" + edge + "╯" + reset;
  };
  // Box width example: the four letters of "Done" plus one padding blank on each side give 6 inner
  // cells.
  const StyleCase cases[] = {
      {"success off", SuccessBoxStyle, "Done", ColorProfile::kNone, "╭──────╮\n│ Done │\n╰──────╯"},
      {"info off", InfoBoxStyle, "Note", ColorProfile::kNone, "╭──────╮\n│ Note │\n╰──────╯"},
      {"warning off", WarningStyle, "careful", ColorProfile::kNone, " careful "},
      {"picker title off", PickerTitleStyle, "Select", ColorProfile::kNone, "Select"},
      {"success on", SuccessBoxStyle, "Done", ColorProfile::kTrueColor, framed(green, "Done", 6)},
      {"info on", InfoBoxStyle, "Note", ColorProfile::kTrueColor, framed(blue, "Note", 6)},
      {"warning on", WarningStyle, "careful", ColorProfile::kTrueColor,
       " \x1b[1;38;2;245;158;11mcareful\x1b[0m "},
      {"warning on 16 colours", WarningStyle, "w", ColorProfile::kAnsi16, " \x1b[1;33mw\x1b[0m "},
      {"picker title on", PickerTitleStyle, "Select", ColorProfile::kTrueColor,
       "\x1b[1;38;2;167;139;250mSelect\x1b[0m"},
      {"picker title 256 colours", PickerTitleStyle, "S", ColorProfile::kAnsi256,
       "\x1b[1;38;5;141mS\x1b[0m"},
      {"success two lines", SuccessBoxStyle, "ok\nsaved", ColorProfile::kNone,
       "╭───────╮\n│ ok    │\n│ saved │\n╰───────╯"},
  };
  for (const StyleCase& c : cases) {
    EXPECT_EQ(c.style.Render(c.text, c.profile), c.want) << c.name;
  }
}

TEST(StylesTest, SuccessBoxOfFourLettersIsThreeLinesOfEightCells) {
  const std::string box = SuccessBoxStyle.Render("Done", ColorProfile::kNone);
  const std::vector<std::string> lines = term::SplitLines(box);
  ASSERT_EQ(lines.size(), 3u);
  // TextWidth counts terminal cells, not bytes, because each frame character takes several bytes
  // in UTF-8; 6 inner cells plus 2 corners make 8.
  for (const std::string& line : lines) EXPECT_EQ(term::TextWidth(line), 8) << line;
}

struct ProbeCase {
  std::string name;
  bool terminal;
  std::map<std::string, std::string> env;
  std::string want;
};

// Render(text) follows standard output: colour only on a terminal without NO_COLOR.
TEST(StylesTest, RenderFollowsStandardOutput) {
  // TERM and COLORTERM decide the profile: truecolor gives 24-bit codes, xterm-256color gives
  // 256-colour codes, plain xterm gives 16-colour codes.
  const ProbeCase cases[] = {
      {"not a terminal", false, {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}}, " w "},
      {"NO_COLOR", true, {{"TERM", "xterm-256color"}, {"NO_COLOR", "1"}}, " w "},
      {"true colour",
       true,
       {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}},
       " \x1b[1;38;2;245;158;11mw\x1b[0m "},
      {"256 colours", true, {{"TERM", "xterm-256color"}}, " \x1b[1;38;5;214mw\x1b[0m "},
      {"basic colours", true, {{"TERM", "xterm"}}, " \x1b[1;33mw\x1b[0m "},
  };
  for (const ProbeCase& c : cases) {
    // The terminal check is true only for descriptor 1, so Render's choice of colour depends on
    // standard output alone.
    term::ScopedProbe scoped(testing_support::FixedProbe(
        c.env, [terminal = c.terminal](int fd) { return fd == 1 && terminal; }));
    EXPECT_EQ(WarningStyle.Render("w"), c.want) << c.name;
  }
}

TEST(StylesTest, LightTableStyle) {
  term::Table table(LightTableStyle);
  table.SetHeader({"ID", "Aws Region"});
  table.AddRow({"op-1", "eu-central-1"});
  // Headers come out upper-cased, and each column is padded to its widest cell plus one blank on
  // each side.
  EXPECT_EQ(table.Render(),
            "┌──────┬──────────────┐\n"
            "│ ID   │ AWS REGION   │\n"
            "├──────┼──────────────┤\n"
            "│ op-1 │ eu-central-1 │\n"
            "└──────┴──────────────┘");
}

}  // namespace
}  // namespace orvo::ui
