/*
 * Pause waits on a local condition variable that only the stop token can wake; RetryUntil
 * alternates attempts with such pauses.
 */
#include "internal/utils/pause.h"

#include <condition_variable>
#include <mutex>

namespace orvo::utils {

bool Pause(std::chrono::milliseconds pause, std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  // The predicate never holds, so only the timeout or a stop request ends the wait.
  woken.wait_for(lock, stop, pause, [] { return false; });
  return !stop.stop_requested();
}

bool RetryUntil(std::stop_token stop, std::chrono::milliseconds pause,
                const std::function<bool()>& attempt) {
  while (!stop.stop_requested()) {
    if (attempt()) return true;
    if (!Pause(pause, stop)) return false;
  }
  return false;
}

}  // namespace orvo::utils
