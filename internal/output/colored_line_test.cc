/*
 * Checks that Colored and ColoredLine keep their colour and reset sequences while the fixed probe
 * reports no terminal on any descriptor and NO_COLOR is set, so the output never depends on the
 * terminal.
 */
#include "internal/output/colored_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "internal/ui/term/probe.h"
#include "testing/termprobe/fixed_probe.h"

namespace orvo::output {
namespace {

TEST(ColoredLine, BasicColoursAndResetEvenOffATerminal) {
  // No terminal and NO_COLOR set: the plain lines keep their colours all the same.
  ui::term::ScopedProbe scoped(
      testing_support::FixedProbe({{"NO_COLOR", "1"}}, [](int) { return false; }));

  struct Case {
    StatusColor color;
    std::string text;
    std::string want;
  };
  // The empty text still gets its colour and reset. In the last case the ESC inside the text comes
  // out as the four characters \x1b, while the wrapping sequences stay real.
  const Case cases[] = {
      {kRed, "Tunnel failed: boom", "\x1b[31mTunnel failed: boom\x1b[0m"},
      {kGreen, "Deletion successful.", "\x1b[32mDeletion successful.\x1b[0m"},
      {kYellow, "Aborting", "\x1b[33mAborting\x1b[0m"},
      {kBlue, "tctl wf observe", "\x1b[34mtctl wf observe\x1b[0m"},
      {kGreen, "", "\x1b[32m\x1b[0m"},
      {kRed, "Tunnel failed: \x1b[2Jgone", "\x1b[31mTunnel failed: \\x1b[2Jgone\x1b[0m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Colored(c.color, c.text), c.want) << c.text;
    std::ostringstream out;
    ColoredLine(out, c.color, c.text);
    // ColoredLine is exactly Colored plus one '\n'.
    EXPECT_EQ(out.str(), c.want + "\n") << c.text;
  }
}

}  // namespace
}  // namespace orvo::output
