/*
 * Computes reconnect pauses. Backoff jitters and doubles a first delay up to 5 s, and
 * ReconnectPolicy::Lost applies it only to losses soon after a connect while counting resumes in a
 * sliding window.
 */
#include "internal/tunnel/session/reconnect.h"

#include <algorithm>
#include <random>

namespace orvo::tunnel::session {

using std::chrono::milliseconds;

milliseconds Backoff(int attempt, milliseconds first) {
  constexpr milliseconds kMaxDelay = std::chrono::seconds(5);
  std::random_device random;
  std::uniform_int_distribution<int64_t> spread(0, std::max<int64_t>(first.count() - 1, 0));
  milliseconds delay = first + milliseconds(spread(random));
  // With first 100 and a jitter of 50, attempt 2 gives 150, 300, then 600 ms. Doubling stops once
  // 5 s is reached, however large attempt is.
  for (int i = 0; i < attempt && delay < kMaxDelay; ++i) delay *= 2;
  return std::min(delay, kMaxDelay);
}

std::optional<milliseconds> ReconnectPolicy::Lost(Clock::time_point now) {
  while (!resumes_.empty() && now - resumes_.front() >= kResumeWindow) resumes_.pop_front();
  if (resumes_.size() >= static_cast<size_t>(kMaxResumes)) return std::nullopt;
  milliseconds pause{0};
  // If the channel never connected, or stayed up 10 s or more, it resumes at once and the back-off
  // restarts from attempt 0.
  if (connected_at_ && now - *connected_at_ < kSteadyConnection) {
    pause = Backoff(quick_losses_++, first_delay_);
  } else {
    quick_losses_ = 0;
  }
  resumes_.push_back(now + pause);
  return pause;
}

}  // namespace orvo::tunnel::session
