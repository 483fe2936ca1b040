// The five largest keys seen, largest first, for many concurrent offers.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::command::cachecmd::redisanalyzer {

struct LargestKey {
  std::string Name;    // the whole key
  std::string Prefix;  // its instance prefix
  int64_t Size = 0;    // bytes
  friend bool operator==(const LargestKey&, const LargestKey&) = default;
};

class TopKeys {
 public:
  static constexpr size_t kLength = 5;

  // Offers a key. With fewer than five, it enters; with five, it replaces the smallest only when
  // larger than it, so a key as large as the fifth stays out. Keys of equal size keep the order
  // in which they entered.
  void Offer(std::string_view name, std::string_view prefix, int64_t size);
  // A copy, largest first.
  std::vector<LargestKey> Copy() const;

 private:
  mutable std::shared_mutex mutex_;
  std::vector<LargestKey> keys_;
  // The size a key must exceed to enter: the fifth's, once there are five. It only grows, so an
  // offer at or below it is turned away without the lock.
  std::atomic<int64_t> floor_{std::numeric_limits<int64_t>::min()};
};

}  // namespace orvo::command::cachecmd::redisanalyzer
