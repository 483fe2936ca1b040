// One connection to a Redis server for an event loop: connected on request (blocking, with a
// bound), then non-blocking, with its output buffered and its answers checked against the
// shape its commands can have and parsed as they arrive.
// Its buffers keep their size from one command to the next, so a steady stream of commands
// costs no allocations beyond the parser's answers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "internal/command/cache/redisanalyzer/answer_guard.h"
#include "internal/unique_fd.h"

struct redisReader;
struct redisReply;

namespace orvo::command::cachecmd::redisanalyzer {

// Where the cache listens; every other setting is the server's default (database 0, no
// password, no TLS).
struct RedisAddress {
  std::string host;
  std::string port;
};

struct ReplyDeleter {
  void operator()(redisReply* reply) const;
};
// A parsed answer.
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

class RedisConnection {
 public:
  // `shape` is what the answers to the commands sent on it may be.
  RedisConnection(RedisAddress address, AnswerShape shape);
  ~RedisConnection();
  RedisConnection(const RedisConnection&) = delete;
  RedisConnection& operator=(const RedisConnection&) = delete;

  // Connects, waiting at most a few seconds. Throws orvo::Error "dial host:port: cause".
  void Connect();
  bool connected() const { return static_cast<bool>(fd_); }
  int fd() const { return fd_.get(); }
  // Closes the connection; answers not yet read are lost.
  void Close();

  // Queues a command and writes what the socket takes now; false when writing failed.
  bool Send(std::initializer_list<std::string_view> args);
  // Writes more of the queued output; false when that failed.
  bool Write();
  bool wants_write() const { return written_ < output_.size(); }
  // Reads what has arrived, up to a bound, so that one busy connection cannot hold up the
  // others and the loop's time-outs: the rest stays ready for the next call. False when the
  // server closed the connection, reading failed, or an answer is refused for its shape.
  bool Read();
  // The next complete answer, or null while none is complete. Throws orvo::Error when the
  // server's bytes are no valid answer.
  Reply Next();

  // Why the last Send, Write or Read failed.
  const std::string& failure() const { return failure_; }

 private:
  RedisAddress address_;
  UniqueFd fd_;
  std::string output_;
  size_t written_ = 0;
  AnswerGuard guard_;
  redisReader* reader_ = nullptr;
  std::string failure_;
};

}  // namespace orvo::command::cachecmd::redisanalyzer
