// A real redis-server for a test: started on a free loopback port with no persistence, stopped
// when the object goes, and a client connection to seed and inspect it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "testing/process/background.h"
#include "testing/process/files.h"

struct redisContext;

namespace orvo::testing_support {

class RedisServer {
 public:
  // Starts the server and waits until it answers. Throws std::runtime_error when redis-server is
  // missing (scripts/install-deps installs it) or does not start.
  RedisServer();
  ~RedisServer();
  RedisServer(const RedisServer&) = delete;
  RedisServer& operator=(const RedisServer&) = delete;

  const std::string& port() const { return port_; }

  // Sends the commands pipelined; throws std::runtime_error when one fails.
  void Run(const std::vector<std::vector<std::string>>& commands);
  // One command whose answer is an integer.
  int64_t Integer(const std::vector<std::string>& command);

 private:
  ScratchDir dir_;
  std::string port_;
  std::unique_ptr<BackgroundProcess> server_;
  redisContext* client_ = nullptr;
};

}  // namespace orvo::testing_support
