/*
 * Tests the bar filler and decorators on fixed states, then Progress under a fake clock. Frame is
 * checked while bars run and after they end. Wait is checked against a worker thread and a wait
 * group, and a display with no bars must write nothing.
 */
#include "internal/ui/term/progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

#include "internal/ui/term/style.h"

namespace orvo::ui::term {
namespace {

struct FakeClock {
  std::atomic<int64_t> seconds{0};
  // The clock reads `seconds` through `this`, so the FakeClock must outlive the Progress using it;
  // the atomic lets the loop thread read while the test writes.
  SteadyClock clock() {
    return [this] { return std::chrono::steady_clock::time_point(std::chrono::seconds(seconds)); };
  }
};

struct FillCase {
  int64_t current, total;
  int width;
  std::string want;
};

TEST(BarFillerTest, Table) {
  const Filler plain = BarFiller({});
  // {9, 6, 6} shows clamping above the total, {1, 3, 4} the rounding down of 4 / 3, and {0, 0, 3}
  // an empty bar for a zero total.
  const FillCase cases[] = {
      {0, 6, 6, "░░░░░░"}, {3, 6, 6, "███░░░"}, {6, 6, 6, "██████"},
      {9, 6, 6, "██████"}, {1, 3, 4, "█░░░"},   {0, 0, 3, "░░░"},
  };
  for (const FillCase& c : cases) {
    EXPECT_EQ(plain(BarState{.current = c.current, .total = c.total}, c.width), c.want);
  }
  const Filler looked = BarFiller({.left = "[",
                                   .right = "]",
                                   .fill = "=",
                                   .head = ">",
                                   .empty = " ",
                                   .paint = [](std::string_view t) { return Wrap("32", t); }});
  // Two of four cells are filled, one fill and the head, both inside the paint; the two empty
  // cells and the brackets stay outside it.
  EXPECT_EQ(looked(BarState{.current = 2, .total = 4}, 4), "[\x1b[32m=>\x1b[0m  ]");
  EXPECT_EQ(looked(BarState{.current = 0, .total = 4}, 4), "[    ]");
}

struct ElapsedCase {
  int64_t seconds;
  std::string want;
};

TEST(DecoratorTest, ElapsedTable) {
  const ElapsedCase cases[] = {{0, "0s"}, {15, "15s"}, {65, "1m5s"}, {3605, "1h0m5s"}};
  const Decorator elapsed = decor::Elapsed();
  for (const ElapsedCase& c : cases) {
    EXPECT_EQ(elapsed(BarState{.elapsed = std::chrono::seconds(c.seconds)}), c.want);
  }
  EXPECT_EQ(decor::Name("abc", 6)(BarState{}), "   abc");
  EXPECT_EQ(decor::Percentage()(BarState{.current = 1, .total = 3}), "33 %");
  EXPECT_EQ(decor::Counters()(BarState{.current = 1, .total = 3}), "1/3");
}

BarOptions Options(const std::string& name, std::function<std::string()> message) {
  return BarOptions{.width = 6,
                    .prepend = {decor::Name(name, 5), decor::Text(" ")},
                    .append = {decor::Text(" "), decor::Elapsed(), decor::Text(" "),
                               decor::Dynamic(std::move(message))},
                    .filler = BarFiller({})};
}

TEST(ProgressTest, FrameShowsEveryBarWithFreshDecorators) {
  FakeClock clock;
  ProgressOptions options;
  options.now = clock.clock();
  Progress progress(options);
  std::string message = "starting...";
  // The message is read at each Frame, so the change below shows without touching the bar.
  Bar& first = progress.AddBar(6, Options("abc", [&] { return message; }));
  Bar& second = progress.AddBar(3, Options("hello", [] { return "x"; }));
  clock.seconds = 5;
  first.Increment(3);
  second.Increment();
  message = "stabilizing";
  // At 5 seconds, 3 of 6 over width 6 fills 3 cells; 1 of 3 over width 6 fills 2.
  EXPECT_EQ(progress.Frame(),
            "  abc ███░░░ 5s stabilizing\n"
            "hello ██░░░░ 5s x");
  // Completes the second bar at 5 seconds, so its elapsed stays 5s after the clock moves to 9.
  second.SetTotal(3, true);
  clock.seconds = 9;
  // A finished bar's clock stops; an abort after completion changes nothing.
  second.Abort();
  first.Abort();
  // Ignored because the bar has ended: it still shows 3 of 6.
  first.Increment();
  EXPECT_EQ(progress.Frame(),
            "  abc ███░░░ 9s stabilizing\n"
            "hello ██████ 5s x");
  EXPECT_TRUE(second.State().completed);
  EXPECT_FALSE(second.State().aborted);
  EXPECT_TRUE(first.State().aborted);
}

TEST(ProgressTest, WaitReturnsAfterBarsAndGroupAndDrawsLastFrame) {
  std::ostringstream out;
  WaitGroup group;
  group.Add(2);
  ProgressOptions options;
  options.out = &out;
  options.refresh = std::chrono::milliseconds(5);
  options.wait_group = &group;
  Progress progress(options);
  BarOptions bar_options;
  bar_options.width = 2;
  Bar& bar = progress.AddBar(2, bar_options);
  // The group reaches zero and the bar completes only with the worker's last two steps, so Wait
  // must wait on both.
  std::thread worker([&] {
    bar.Increment();
    group.Done();
    bar.Increment();
    group.Done();
  });
  progress.Wait();
  worker.join();
  EXPECT_TRUE(bar.State().completed);
  const std::string drawn = out.str();
  // The full bar was drawn, and the display ends with a line end below it.
  EXPECT_NE(drawn.find("██"), std::string::npos);
  // The trailing line end comes from the final Finish(true).
  EXPECT_TRUE(drawn.ends_with("\r\n")) << drawn;
}

TEST(ProgressTest, NoBarsDrawsNothing) {
  std::ostringstream out;
  {
    ProgressOptions options;
    options.out = &out;
    Progress progress(options);
    // With no bars Wait returns at once, and neither it nor the destructor writes a byte.
    progress.Wait();
  }
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace orvo::ui::term
