// Walks every key of one cache and adds up, per version hash and per instance prefix, how many
// keys there are and how much memory they take, keeping the five largest keys. The figures can
// be read at any time while the analysis runs, without stopping it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/command/cache/redisanalyzer/counter_map.h"
#include "internal/command/cache/redisanalyzer/key_pattern.h"
#include "internal/command/cache/redisanalyzer/redis_connection.h"
#include "internal/command/cache/redisanalyzer/top_keys.h"

namespace orvo::command::cachecmd::redisanalyzer {

class Analyzer {
 public:
  // The keys scanned but not yet taken that the scan waits for before it asks for more, and the
  // number of workers, each with one connection and at most one request in flight: the most
  // load the analyser puts on a cache.
  static constexpr size_t kQueueCapacity = 2000;
  static constexpr int kWorkers = 30;

  // How long a request may wait for its answer before it counts as failed.
  static constexpr std::chrono::milliseconds kRequestTimeout{3000};

  explicit Analyzer(RedisAddress conn, std::chrono::milliseconds request_timeout = kRequestTimeout);

  // Scans every key and runs the workers until each key is processed. Runs once. Throws
  // orvo::Error "get keys from cache: ..." at the first failed SCAN, after the workers finished
  // the keys already queued. An answer a command cannot have (a SCAN page of more than 100,000
  // keys or 64 MiB, a MEMORY USAGE answer that is no size) is refused at its first bytes, and its
  // connection closed: it fails the scan, or leaves the key without a size. The scan and the
  // workers share one event loop on the calling thread: the workers are its connections, so no lock
  // or thread hand-over slows them.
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
  class Loop;
  struct Worker;

  // A worker's first steps with a key taken from the queue: false for a key that is not of the
  // shops' shape; otherwise the key is counted and its parts noted for `measured`.
  bool process(Worker& worker, std::string_view key);
  // A worker's last steps, with the size the cache gave, or none when it failed.
  void measured(Worker& worker, std::optional<int64_t> size);
  void updateTopLargestKeys(std::string_view name, std::string_view prefix, int64_t size);

  CounterMap versionKeyCount;
  CounterMap versionKeySize;
  CounterMap instanceKeyCount;
  CounterMap instanceKeySize;
  CounterMap instanceLargestKeySize;
  TopKeys topLargestKeys;
  RedisAddress conn;
  std::chrono::milliseconds requestTimeout;
  KeyPattern keyPattern;
  std::atomic<int64_t> totalKeys{0};
  std::atomic<int64_t> totalSize{0};
  std::atomic<int64_t> processedKeys{0};
};

}  // namespace orvo::command::cachecmd::redisanalyzer
