#include "internal/ui/term/renderer.h"

#include <gtest/gtest.h>

namespace orvo::ui::term {
namespace {

struct Frame {
  std::string view;
  std::string want;
};

TEST(InlineRendererTest, RewritesOnlyChangedLines) {
  const Frame frames[] = {
      {"one\ntwo", "\r\x1b[Kone\r\n\x1b[Ktwo"},
      // Unchanged first line: only a move; the cursor goes back up from the last line first.
      {"one\nTWO", "\x1b[1A\r\r\n\x1b[KTWO"},
      // Growing: the new line is written below.
      {"one\nTWO\nthree", "\x1b[1A\r\r\n\r\n\x1b[Kthree"},
      // Shrinking: what is left below is erased, the cursor stays on the last line.
      {"uno", "\x1b[2A\r\x1b[Kuno\r\n\x1b[J\x1b[1A"},
  };
  InlineRenderer renderer;
  EXPECT_EQ(renderer.Start(), "\r");
  for (const Frame& frame : frames) {
    EXPECT_EQ(renderer.Render(frame.view, Size{80, 24}), frame.want) << frame.view;
  }
  EXPECT_EQ(renderer.Finish(true), "\r\n");
}

TEST(InlineRendererTest, CutsToTheTerminal) {
  InlineRenderer renderer;
  // Too wide: cut to the width; too tall: the last lines.
  EXPECT_EQ(renderer.Render("abcdef\n1\n2\n3", Size{4, 2}), "\r\x1b[K2\r\n\x1b[K3");
  EXPECT_EQ(renderer.Render("漢字漢字", Size{5, 2}), "\x1b[1A\r\x1b[K漢字\r\n\x1b[J\x1b[1A");
}

TEST(InlineRendererTest, FinishWithoutKeepErases) {
  InlineRenderer renderer;
  renderer.Render("a\nb\nc", Size{});
  EXPECT_EQ(renderer.Finish(false), "\x1b[2A\r\x1b[J");
}

TEST(InlineRendererTest, InvalidateRedrawsEverything) {
  InlineRenderer renderer;
  renderer.Render("a\nb", Size{});
  renderer.Invalidate();
  EXPECT_EQ(renderer.Render("a\nb", Size{}), "\x1b[1A\r\x1b[Ka\r\n\x1b[Kb");
  EXPECT_EQ(renderer.Render("a\nb", Size{}), "\x1b[1A\r\r\n");
}

TEST(AltScreenRendererTest, PositionsChangedLines) {
  AltScreenRenderer renderer;
  EXPECT_EQ(renderer.Start(), "\x1b[2J\x1b[H");
  EXPECT_EQ(renderer.Render("top\nmid\nend", Size{80, 2}), "\x1b[1;1H\x1b[Ktop\x1b[2;1H\x1b[Kmid");
  EXPECT_EQ(renderer.Render("top\nMID", Size{80, 2}), "\x1b[2;1H\x1b[KMID");
  EXPECT_EQ(renderer.Render("top", Size{80, 2}), "\x1b[2;1H\x1b[K");
  renderer.Invalidate();
  EXPECT_EQ(renderer.Render("top", Size{80, 2}), "\x1b[2J\x1b[1;1H\x1b[Ktop");
  EXPECT_EQ(renderer.Finish(true), "");
}

}  // namespace
}  // namespace orvo::ui::term
