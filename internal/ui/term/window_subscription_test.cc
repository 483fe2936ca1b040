#include "internal/ui/term/window_subscription.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <atomic>
#include <memory>

namespace orvo::ui::term {
namespace {

std::atomic<int> earlier_handler_calls{0};

void EarlierHandler(int) { earlier_handler_calls.fetch_add(1); }

bool Readable(const WindowSubscription& s) {
  pollfd p{s.fd(), POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

// First in this binary: the handler found before the first subscription must keep its signals.
TEST(WindowSubscriptionTest, EverySubscriberSeesAChangeAndTheEarlierHandlerStillRuns) {
  struct sigaction action {};
  action.sa_handler = EarlierHandler;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGWINCH, &action, nullptr), 0);

  WindowSubscription first;
  WindowSubscription second;
  EXPECT_FALSE(Readable(first));
  raise(SIGWINCH);
  raise(SIGWINCH);
  EXPECT_TRUE(Readable(first));
  EXPECT_TRUE(Readable(second));
  EXPECT_EQ(earlier_handler_calls.load(), 2);

  first.Clear();
  EXPECT_FALSE(Readable(first));
  EXPECT_TRUE(Readable(second));
}

TEST(WindowSubscriptionTest, ADroppedSubscriptionFreesItsPlaceForANewOne) {
  // More than the handler has places for at once, one after the other.
  for (int i = 0; i < 100; ++i) {
    auto s = std::make_unique<WindowSubscription>();
    raise(SIGWINCH);
    EXPECT_TRUE(Readable(*s));
  }
  WindowSubscription after;
  EXPECT_FALSE(Readable(after));
}

}  // namespace
}  // namespace orvo::ui::term
