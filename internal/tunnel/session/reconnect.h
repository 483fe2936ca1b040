// When the data channel is dialled again after a loss, and when it is given up: the protocol's
// back-off (random 100-199 ms, doubling, at most 5 s) between attempts, kept across losses that
// follow a connect closely, so a service that drops every new websocket is not flooded with
// resume calls and dials.
#pragma once

#include <chrono>
#include <deque>
#include <optional>

namespace orvo::tunnel::session {

// Resumes allowed within kResumeWindow; the next loss ends the session.
inline constexpr int kMaxResumes = 6;
inline constexpr std::chrono::seconds kResumeWindow{60};
// A websocket lost sooner than this after its upgrade counts as one that never worked.
inline constexpr std::chrono::seconds kSteadyConnection{10};

// The pause before attempt `attempt` (0 first): `first` to twice `first` (random), doubled per
// attempt, at most 5 s.
std::chrono::milliseconds Backoff(int attempt, std::chrono::milliseconds first);

class ReconnectPolicy {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ReconnectPolicy(std::chrono::milliseconds first_delay) : first_delay_(first_delay) {}

  // A websocket was upgraded at `now`.
  void Connected(Clock::time_point now) { connected_at_ = now; }
  // The channel was lost at `now`: the pause before resuming it, or none when it was resumed
  // kMaxResumes times within kResumeWindow already.
  std::optional<std::chrono::milliseconds> Lost(Clock::time_point now);

 private:
  std::chrono::milliseconds first_delay_;
  std::optional<Clock::time_point> connected_at_;
  int quick_losses_ = 0;
  std::deque<Clock::time_point> resumes_;
};

}  // namespace orvo::tunnel::session
