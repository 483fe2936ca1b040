/*
 * Drives real signals at the test binary. It checks that an interrupt stops the scope's token and
 * ends only children run on that token, and that a parent's stop reaches the scope. It also checks
 * that the earlier handling returns on destruction, with ignored signals left alone, and that
 * first_only hands it back after one interrupt.
 */
#include "internal/process/interrupt_scope.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "internal/process/process.h"

namespace orvo::process {
namespace {

// A short grace keeps the bound child's wait from SIGTERM to SIGKILL brief; the sleep dies of the
// SIGTERM, hence the expected signal.
constexpr auto kGrace = std::chrono::milliseconds(200);

// Does nothing: installed only so its address marks the handling in place before a scope.
void Noted(int) {}

TEST(InterruptScope, InterruptStopsTheScopeAndTheToolGoesOn) {
  InterruptScope interrupts;
  // The script interrupts the tool ($PPID), as Ctrl+C would.
  Result bound =
      process::Run({.argv = {"/bin/sh", "-c", "kill -INT $PPID; exec sleep 1000"}, .grace = kGrace},
                   interrupts.token());
  EXPECT_TRUE(interrupts.token().stop_requested());
  EXPECT_TRUE(bound.stopped);
  EXPECT_EQ(bound.signal, SIGTERM);

  // A child not bound to the scope is none of its business.
  InterruptScope again;
  // No token here, so the interrupt stops the scope alone and the child runs on to exit 4.
  Result unbound = process::Run({.argv = {"/bin/sh", "-c", "kill -INT $PPID; sleep 0.1; exit 4"}});
  EXPECT_TRUE(again.token().stop_requested());
  EXPECT_FALSE(unbound.stopped);
  EXPECT_EQ(unbound.exit_code, 4);
}

TEST(InterruptScope, StopsWithItsParent) {
  std::stop_source parent;
  InterruptScope interrupts(parent.get_token());
  EXPECT_FALSE(interrupts.token().stop_requested());
  parent.request_stop();
  EXPECT_TRUE(interrupts.token().stop_requested());
}

TEST(InterruptScope, GivesBackThePreviousHandling) {
  std::signal(SIGINT, Noted);
  std::signal(SIGHUP, SIG_IGN);
  {
    InterruptScope interrupts;
    struct sigaction during;
    sigaction(SIGINT, nullptr, &during);
    EXPECT_NE(during.sa_handler, Noted);
    sigaction(SIGHUP, nullptr, &during);
    EXPECT_EQ(during.sa_handler, SIG_IGN) << "an ignored signal stays ignored";
  }
  struct sigaction after;
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, Noted);
  sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
}

TEST(InterruptScope, FirstOnlyStepsAsideAfterTheFirstInterrupt) {
  std::signal(SIGINT, Noted);
  {
    InterruptScope interrupts({}, /*first_only=*/true);
    raise(SIGINT);
    // The handler only writes to a pipe and the watcher thread stops the token later, so this
    // polls for up to about two seconds.
    for (int i = 0; i < 2000 && !interrupts.token().stop_requested(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(interrupts.token().stop_requested());
    // The next interrupt meets the tool's previous handling again, while the scope still lives.
    struct sigaction now;
    // stop_requested turns true before the stop callbacks run, so the step-aside restoring the
    // handler is polled for as well.
    for (int i = 0; i < 2000; ++i) {
      sigaction(SIGINT, nullptr, &now);
      if (now.sa_handler == Noted) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(now.sa_handler, Noted);
  }
  struct sigaction after;
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, Noted);
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace
}  // namespace orvo::process
