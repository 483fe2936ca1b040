#include "internal/command/cache/redisanalyzer/analyzer.h"

#include <thread>

#include "internal/error.h"

namespace orvo::command::cachecmd::redisanalyzer {

Analyzer::Analyzer(RedisAddress address) : conn(std::move(address)) {}

void Analyzer::Analyze() {
  std::vector<std::jthread> workers;
  workers.reserve(kWorkers);
  for (int i = 0; i < kWorkers; ++i) {
    workers.emplace_back([this] {
      RedisConnection connection(conn);
      process(connection);
    });
  }
  // Closing the queue ends the workers, once they have taken what is queued; whatever way the
  // scan ends, they are joined before this returns.
  struct CloseOnExit {
    KeyQueue& keys;
    std::vector<std::jthread>& workers;
    ~CloseOnExit() {
      keys.Close();
      workers.clear();
    }
  } close{keys, workers};

  RedisConnection scanner(conn);
  int64_t total = 0;
  std::string cursor = "0";
  do {
    const ScanPage page = Step("get keys from cache", [&] { return scanner.Scan(cursor); });
    // Counted before they are queued, so that no worker has taken more than the scan returned.
    total += static_cast<int64_t>(page.size());
    totalKeys.store(total);
    for (size_t i = 0; i < page.size(); ++i) keys.Push(page.key(i));
    cursor = page.cursor();
  } while (cursor != "0");
  keys.Close();
  workers.clear();
  totalKeys.store(total);
}

void Analyzer::process(RedisConnection& connection) {
  std::string key;
  while (keys.Pop(key)) {
    ++processedKeys;
    measure(connection, key);
  }
}

void Analyzer::measure(RedisConnection& connection, std::string_view key) {
  const std::optional<KeyParts> parts = keyPattern.Match(key);
  if (!parts) return;
  const auto [hash, prefix] = *parts;
  Add(versionKeyCount.Counter(hash), 1);
  Add(instanceKeyCount.Counter(prefix), 1);
  const std::optional<int64_t> size = connection.MemoryUsage(key);
  if (!size) return;
  Add(versionKeySize.Counter(hash), *size);
  Add(instanceKeySize.Counter(prefix), *size);
  RaiseTo(instanceLargestKeySize.Counter(prefix), *size);
  Add(totalSize, *size);
  updateTopLargestKeys(key, prefix, *size);
}

void Analyzer::updateTopLargestKeys(std::string_view name, std::string_view prefix, int64_t size) {
  topLargestKeys.Offer(name, prefix, size);
}

}  // namespace orvo::command::cachecmd::redisanalyzer
