/*
 * Checks that a pause runs its full length without a stop and ends early once stopped, and that
 * RetryUntil ends at the first success or at a stop.
 */
#include "internal/utils/pause.h"

#include <gtest/gtest.h>

#include <thread>

namespace orvo::utils {
namespace {

TEST(PauseTest, EndsEarlyOnlyWhenStopped) {
  std::stop_source source;
  EXPECT_TRUE(Pause(std::chrono::milliseconds(1), source.get_token()));
  std::jthread stopper([&] { source.request_stop(); });
  EXPECT_FALSE(Pause(std::chrono::hours(1), source.get_token()));
}

TEST(PauseTest, RetriesUntilTheAttemptWorksOrTheStop) {
  int tries = 0;
  EXPECT_TRUE(RetryUntil({}, std::chrono::milliseconds(1), [&] { return ++tries == 3; }));
  EXPECT_EQ(tries, 3);

  std::stop_source source;
  tries = 0;
  // The attempt itself requests the stop, so the hour-long pause ends at once and no second try
  // follows.
  EXPECT_FALSE(RetryUntil(source.get_token(), std::chrono::hours(1), [&] {
    ++tries;
    source.request_stop();
    return false;
  }));
  EXPECT_EQ(tries, 1);
}

}  // namespace
}  // namespace orvo::utils
