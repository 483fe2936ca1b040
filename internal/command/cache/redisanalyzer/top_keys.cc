/*
 * Offer checks the lock-free floor first, then inserts and re-sorts under the exclusive lock. Copy
 * takes only a shared lock, so copies can run side by side.
 */
#include "internal/command/cache/redisanalyzer/top_keys.h"

#include <algorithm>
#include <mutex>

namespace orvo::command::cachecmd::redisanalyzer {

void TopKeys::Offer(std::string_view name, std::string_view prefix, int64_t size) {
  // The floor can be read stale and low while another offer raises it, so the size check under the
  // lock repeats the test.
  if (size <= floor_.load()) return;
  std::unique_lock lock(mutex_);
  if (keys_.size() == kLength) {
    if (keys_.back().Size >= size) return;
    keys_.pop_back();
  }
  keys_.push_back(LargestKey{std::string(name), std::string(prefix), size});
  // The new key is appended last, and a stable sort leaves it after any keys of equal size that
  // were already in.
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const LargestKey& a, const LargestKey& b) { return a.Size > b.Size; });
  if (keys_.size() == kLength) floor_.store(keys_.back().Size);
}

std::vector<LargestKey> TopKeys::Copy() const {
  std::shared_lock lock(mutex_);
  return keys_;
}

}  // namespace orvo::command::cachecmd::redisanalyzer
