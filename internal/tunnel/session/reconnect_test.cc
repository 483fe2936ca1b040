/*
 * Checks Backoff's ranges and ReconnectPolicy's pauses, resume limit and window, using a clock
 * advanced by hand.
 */
#include "internal/tunnel/session/reconnect.h"

#include <gtest/gtest.h>

namespace orvo::tunnel::session {
namespace {

using std::chrono::milliseconds;
using Clock = ReconnectPolicy::Clock;

TEST(BackoffTest, DoublesFromTheFirstRangeUpToFiveSeconds) {
  struct {
    int attempt;
    int64_t low, high;
  } cases[] = {{0, 100, 199}, {1, 200, 398}, {3, 800, 1592}, {5, 3200, 5000}, {9, 5000, 5000}};
  for (const auto& c : cases) {
    // Sampled repeatedly because the jitter is random.
    for (int i = 0; i < 50; ++i) {
      int64_t delay = Backoff(c.attempt, milliseconds(100)).count();
      EXPECT_GE(delay, c.low) << c.attempt;
      EXPECT_LE(delay, c.high) << c.attempt;
    }
  }
}

TEST(ReconnectPolicyTest, LossesRightAfterAConnectBackOffAndEndAfterSixResumes) {
  ReconnectPolicy policy(milliseconds(100));
  Clock::time_point now{};
  std::vector<int64_t> pauses;
  for (int i = 0; i < kMaxResumes; ++i) {
    policy.Connected(now);
    now += milliseconds(50);
    std::optional<milliseconds> pause = policy.Lost(now);
    ASSERT_TRUE(pause) << i;
    pauses.push_back(pause->count());
    now += *pause;
  }
  for (size_t i = 0; i < pauses.size(); ++i) {
    // All six resumes fall within about 11 s, well inside the 60 s window, so the seventh quick
    // loss is refused.
    EXPECT_GE(pauses[i], std::min<int64_t>(100 << i, 5000)) << i;
  }
  policy.Connected(now);
  EXPECT_EQ(policy.Lost(now + milliseconds(50)), std::nullopt);
}

TEST(ReconnectPolicyTest, SteadyConnectionsResumeAtOnceAndOldResumesExpire) {
  ReconnectPolicy policy(milliseconds(100));
  Clock::time_point now{};
  for (int i = 0; i < 20; ++i) {
    policy.Connected(now);
    now += kSteadyConnection + std::chrono::seconds(5);  // up long enough: resumed at once
    // Resumes 15 s apart leave at most four inside the 60 s window, so the limit of six is never
    // reached.
    EXPECT_EQ(policy.Lost(now), milliseconds(0)) << i;
  }
  // A quick loss after a steady one starts the back-off from its first step.
  policy.Connected(now);
  std::optional<milliseconds> pause = policy.Lost(now + milliseconds(10));
  ASSERT_TRUE(pause);
  // The steady losses reset quick_losses_, so this is attempt 0, under 200 ms.
  EXPECT_LT(pause->count(), 200);
}

}  // namespace
}  // namespace orvo::tunnel::session
