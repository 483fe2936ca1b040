// One blocking connection to a Redis server, made on its first command and made again after a
// failure, with the two commands the analyser sends. Not safe for concurrent use: each task
// holds a connection of its own, so that each has at most one request in flight.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct redisContext;
struct redisReply;

namespace orvo::command::cachecmd::redisanalyzer {

// Where the cache listens; every other setting is the server's default (database 0, no
// password, no TLS).
struct RedisAddress {
  std::string host;
  std::string port;
};

// One answer of SCAN: the next cursor ("0" after the last page) and the keys, in the answer's
// order, as views into the answer, which the page owns.
class ScanPage {
 public:
  explicit ScanPage(redisReply* reply);
  ~ScanPage();
  ScanPage(ScanPage&& other) noexcept;
  ScanPage& operator=(ScanPage&&) = delete;

  std::string_view cursor() const;
  size_t size() const;
  std::string_view key(size_t i) const;

 private:
  redisReply* reply_;
};

class RedisConnection {
 public:
  explicit RedisConnection(RedisAddress address);
  ~RedisConnection();
  RedisConnection(const RedisConnection&) = delete;
  RedisConnection& operator=(const RedisConnection&) = delete;

  // One page of SCAN with MATCH "*" and COUNT 1000. Throws orvo::Error when the server cannot
  // be reached or answers with an error.
  ScanPage Scan(std::string_view cursor);

  // MEMORY USAGE of the key, in bytes; nothing when the request fails, the server refuses it or
  // the key has gone.
  std::optional<int64_t> MemoryUsage(std::string_view key);

 private:
  // The live context, connected now when there is none; throws orvo::Error when that fails.
  redisContext* Connected();
  void Drop();

  RedisAddress address_;
  redisContext* context_ = nullptr;
};

}  // namespace orvo::command::cachecmd::redisanalyzer
