/*
 * Looks counters up under a shard's shared lock and adds missing ones under its exclusive lock. It
 * also reads every shard into one ordered copy and raises a counter atomically.
 */
#include "internal/command/cache/redisanalyzer/counter_map.h"

#include <mutex>

namespace orvo::command::cachecmd::redisanalyzer {

std::atomic<int64_t>& CounterMap::Counter(std::string_view name) {
  Shard& shard = ShardOf(name);
  {
    std::shared_lock lock(shard.mutex);
    if (auto found = shard.counters.find(name); found != shard.counters.end()) {
      return *found->second;
    }
  }
  // Two threads can both miss under the shared lock. try_emplace under the exclusive lock lets
  // only the first one make the counter, and the second returns that same counter.
  std::unique_lock lock(shard.mutex);
  auto [entry, added] = shard.counters.try_emplace(std::string(name), nullptr);
  if (added) entry->second = std::make_unique<std::atomic<int64_t>>(0);
  return *entry->second;
}

std::map<std::string, int64_t> CounterMap::Copy() const {
  std::map<std::string, int64_t> copy;
  // Only one shard is locked at a time, so a counter added meanwhile to another shard may or may
  // not be in the copy.
  for (const Shard& shard : shards_) {
    std::shared_lock lock(shard.mutex);
    for (const auto& [name, counter] : shard.counters) {
      copy.emplace(name, counter->load());
    }
  }
  return copy;
}

std::optional<int64_t> CounterMap::Find(std::string_view name) const {
  const Shard& shard = ShardOf(name);
  std::shared_lock lock(shard.mutex);
  auto found = shard.counters.find(name);
  if (found == shard.counters.end()) return std::nullopt;
  return found->second->load();
}

void RaiseTo(std::atomic<int64_t>& counter, int64_t value) {
  int64_t current = counter.load();
  // On failure, compare_exchange_weak reloads `current`, and the loop stops once it is at least
  // `value`. For example, raising 7 to 5 leaves 7.
  while (current < value && !counter.compare_exchange_weak(current, value)) {
  }
}

}  // namespace orvo::command::cachecmd::redisanalyzer
