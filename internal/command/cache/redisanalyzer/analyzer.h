// Walks every key of one cache and adds up, per version hash and per instance prefix, how many
// keys there are and how much memory they take, keeping the five largest keys. The figures can
// be read at any time while the analysis runs, without stopping it.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "internal/command/cache/redisanalyzer/counter_map.h"
#include "internal/command/cache/redisanalyzer/key_pattern.h"
#include "internal/command/cache/redisanalyzer/key_queue.h"
#include "internal/command/cache/redisanalyzer/redis_connection.h"
#include "internal/command/cache/redisanalyzer/top_keys.h"

namespace orvo::command::cachecmd::redisanalyzer {

class Analyzer {
 public:
  // The queue between the scan and the workers, and the number of workers, each with one
  // connection and at most one request in flight: the most load the analyser puts on a cache.
  static constexpr size_t kQueueCapacity = 2000;
  static constexpr int kWorkers = 30;

  explicit Analyzer(RedisAddress conn);

  // Scans every key and runs the workers until each key is processed. Runs once. Throws
  // orvo::Error "get keys from cache: ..." at the first failed SCAN, after the workers finished
  // the keys already queued.
  void Analyze();

  // Copies of the counters, each read on its own while the workers go on.
  std::map<std::string, int64_t> GetVersionKeyCount() const { return versionKeyCount.Copy(); }
  std::map<std::string, int64_t> GetVersionKeySize() const { return versionKeySize.Copy(); }
  std::map<std::string, int64_t> GetInstanceKeyCount() const { return instanceKeyCount.Copy(); }
  std::map<std::string, int64_t> GetInstanceKeySize() const { return instanceKeySize.Copy(); }
  std::vector<LargestKey> GetTopLargestKeys() const { return topLargestKeys.Copy(); }
  // The largest key's size of the prefix; nothing when none of its keys was measured.
  std::optional<int64_t> GetInstanceLargestKeySize(std::string_view prefix) const {
    return instanceLargestKeySize.Find(prefix);
  }

  // Keys the scan returned so far, bytes measured, keys the workers took.
  int64_t TotalKeys() const { return totalKeys.load(); }
  int64_t TotalSize() const { return totalSize.load(); }
  int64_t ProcessedKeys() const { return processedKeys.load(); }

 private:
  // One worker: takes keys until the queue is closed and empty.
  void process(RedisConnection& connection);
  void measure(RedisConnection& connection, std::string_view key);
  void updateTopLargestKeys(std::string_view name, std::string_view prefix, int64_t size);

  CounterMap versionKeyCount;
  CounterMap versionKeySize;
  CounterMap instanceKeyCount;
  CounterMap instanceKeySize;
  CounterMap instanceLargestKeySize;
  TopKeys topLargestKeys;
  KeyQueue keys{kQueueCapacity};
  RedisAddress conn;
  KeyPattern keyPattern;
  std::atomic<int64_t> totalKeys{0};
  std::atomic<int64_t> totalSize{0};
  std::atomic<int64_t> processedKeys{0};
};

}  // namespace orvo::command::cachecmd::redisanalyzer
