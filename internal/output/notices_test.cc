/*
 * Checks each notice function against literal output in three settings of the terminal probe: a
 * true-colour terminal, a pipe, and a terminal under NO_COLOR. Styling is expected only on the
 * colour terminal, while frames, padding and arrows appear in all three. The last two cases show
 * that control characters in the text are escaped and widen a frame.
 */
#include "internal/output/notices.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

#include "internal/ui/term/probe.h"
#include "testing/termprobe/fixed_probe.h"

namespace orvo::output {
namespace {

using Print = std::function<void(std::ostream&, std::string_view)>;

struct Terminal {
  std::string name;
  bool terminal;
  std::map<std::string, std::string> env;
};

// Standard output as a true-colour terminal, as a pipe, and as a terminal under NO_COLOR.
const Terminal kColour{"true-colour terminal", true, {{"COLORTERM", "truecolor"}}};
const Terminal kPipe{"pipe", false, {{"COLORTERM", "truecolor"}}};
const Terminal kNoColor{"NO_COLOR", true, {{"COLORTERM", "truecolor"}, {"NO_COLOR", "1"}}};

// The probe is installed only while `scoped` lives, so the print has to happen inside this
// function.
std::string Printed(const Terminal& where, const Print& print, std::string_view text) {
  ui::term::ScopedProbe scoped(testing_support::FixedProbe(
      where.env, [terminal = where.terminal](int fd) { return fd == 1 && terminal; }));
  std::ostringstream out;
  print(out, text);
  return out.str();
}

TEST(Notices, StyledOnATerminalPlainElsewhere) {
  // The boxes and the warning expect the 38;2 form with three colour parts, while the steps expect
  // the basic codes.
  const std::string green = "\x1b[38;2;34;197;94m", blue = "\x1b[38;2;59;130;246m";
  const std::string amber_bold = "\x1b[1;38;2;245;158;11m", reset = "\x1b[0m";
  // Each frame piece is coloured and reset on its own, and the text is coloured separately between
  // two uncoloured blanks. `edge` is two wider than the text: "Done" has 4 characters, so the edge
  // has 6.
  auto framed = [&](const std::string& c, std::string_view edge, std::string_view text) {
    return c + "╭" + std::string(edge) + "╮" + reset + "\n" + c + "│" + reset + " " + c +
           std::string(text) + reset + " " + c + "│" + reset + "\n" + c + "╰" + std::string(edge) +
           "╯" + reset + "\n";
  };
  struct Case {
    std::string name;
    Print print;
    std::string text;
    const Terminal& where;
    std::string want;
  };
  // Without colour the frame is the same but has no sequences: "Outpost created" has 15
  // characters, so its edge has 17. The escaped "a\a" further down is 3 wide, giving an edge of 5.
  const Case cases[] = {
      {"success box", SuccessBox, "Outpost created", kPipe,
       "╭─────────────────╮\n│ Outpost created │\n╰─────────────────╯\n"},
      {"success box", SuccessBox, "Done", kColour, framed(green, "──────", "Done")},
      {"info box", InfoBox, "No mail configs found", kNoColor,
       "╭───────────────────────╮\n│ No mail configs found │\n╰───────────────────────╯\n"},
      {"info box", InfoBox, "Note", kColour, framed(blue, "──────", "Note")},
      {"warning", Warning, "No changes made, aborting", kPipe, " No changes made, aborting \n"},
      {"warning", Warning, "No changes made, aborting", kColour,
       " " + amber_bold + "No changes made, aborting" + reset + " \n"},
      {"info step", InfoStep, "Running goreleaser...", kPipe, "==> Running goreleaser...\n"},
      {"info step", InfoStep, "Running goreleaser...", kNoColor, "==> Running goreleaser...\n"},
      {"info step", InfoStep, "Running goreleaser...", kColour,
       "\x1b[34m==> \x1b[0m\x1b[1mRunning goreleaser...\x1b[0m\n"},
      {"success step", SuccessStep, "Linting passed!", kPipe, "==> Linting passed!\n"},
      {"success step", SuccessStep, "Linting passed!", kColour,
       "\x1b[32m==> \x1b[0m\x1b[1mLinting passed!\x1b[0m\n"},
      {"a peer's control characters escaped", SuccessBox, "a\x07", kPipe,
       "╭─────╮\n│ a\\a │\n╰─────╯\n"},
      {"a peer's control characters escaped", InfoStep, "x\x1b[2J", kPipe, "==> x\\x1b[2J\n"},
  };
  for (const Case& c : cases) {
    // A failure names both the case and the terminal setting.
    EXPECT_EQ(Printed(c.where, c.print, c.text), c.want) << c.name << " on " << c.where.name;
  }
}

}  // namespace
}  // namespace orvo::output
