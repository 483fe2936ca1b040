// A Redis-protocol server that answers from a test's script, for the answers a real
// redis-server never sends: announced sizes it does not keep to, endless bytes. It listens on a
// free loopback port; each connection is served on a thread of its own, and every command read
// from it is handed to the script (from any of these threads at once).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvo::testing_support {

struct ScriptedAnswer {
  std::string bytes;  // sent as they are
  // After the bytes: filler bytes without end until the client hangs up, as a server sending
  // the huge answer it announced.
  bool endless = false;
  // Between two pieces of filler (64 KiB each); zero sends them as fast as the client reads.
  std::chrono::milliseconds pace{0};
};

// The answer to one command, its words as the client sent them.
using RedisScript = std::function<ScriptedAnswer(const std::vector<std::string>& command)>;

class ScriptedRedis {
 public:
  // Throws std::runtime_error when it cannot listen.
  explicit ScriptedRedis(RedisScript script);
  // Hangs up on every client and waits for the connection threads.
  ~ScriptedRedis();
  ScriptedRedis(const ScriptedRedis&) = delete;
  ScriptedRedis& operator=(const ScriptedRedis&) = delete;

  const std::string& port() const { return port_; }

 private:
  void Accept();
  void Serve(int fd);

  RedisScript script_;
  int listener_ = -1;
  std::string port_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<int> clients_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace orvo::testing_support
