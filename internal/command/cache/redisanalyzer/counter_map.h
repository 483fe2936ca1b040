// A map from names to shared 64-bit counters for any number of concurrent writers and readers.
// A counter is made on the first use of its name and never moves or goes, so writers change it
// through a reference without holding any lock; the map itself is split into shards whose locks
// are taken only to find or add a name.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvo::command::cachecmd::redisanalyzer {

class CounterMap {
 public:
  // The counter of `name`, made holding 0 on its first use; concurrent first uses share one.
  std::atomic<int64_t>& Counter(std::string_view name);

  // A plain copy, each counter read on its own: no snapshot of the whole map.
  std::map<std::string, int64_t> Copy() const;

  // The value of `name`'s counter; nothing when it has none.
  std::optional<int64_t> Find(std::string_view name) const;

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  struct Shard {
    mutable std::shared_mutex mutex;
    std::unordered_map<std::string, std::unique_ptr<std::atomic<int64_t>>, Hash, std::equal_to<>>
        counters;
  };
  static constexpr size_t kShards = 16;

  Shard& ShardOf(std::string_view name) { return shards_[Hash{}(name) % kShards]; }
  const Shard& ShardOf(std::string_view name) const { return shards_[Hash{}(name) % kShards]; }

  std::array<Shard, kShards> shards_;
};

// Adds `value` to the counter. Sequentially consistent, as every access here: a reader that
// sees a later write of a worker also sees its earlier ones (a key's count before its size).
inline void Add(std::atomic<int64_t>& counter, int64_t value) { counter.fetch_add(value); }

// Raises the counter to `value` when that is larger, in one atomic step that concurrent
// writers never undo.
void RaiseTo(std::atomic<int64_t>& counter, int64_t value);

}  // namespace orvo::command::cachecmd::redisanalyzer
