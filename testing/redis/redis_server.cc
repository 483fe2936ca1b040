/*
 * Runs a real redis-server as a BackgroundProcess on a port found free, with snapshots and the
 * append-only file off and its directory in a scratch dir, then retries hiredis connects until one
 * succeeds and a PING is answered. Run and Integer send binary-safe argv commands and read replies
 * through Answer, which turns connection errors and error replies into exceptions.
 */
#include "testing/redis/redis_server.h"

#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace orvo::testing_support {
namespace {

// A loopback port that was free a moment ago.
std::string FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error("no free port");
  }
  // The bind used port 0, so the kernel picked the port; closing frees it for redis-server, though
  // another process could take it first.
  close(fd);
  return std::to_string(ntohs(address.sin_port));
}

// The pointers refer into command's strings, so command must outlive the returned vector; sizes is
// filled alongside.
std::vector<const char*> Args(const std::vector<std::string>& command, std::vector<size_t>& sizes) {
  std::vector<const char*> args;
  sizes.clear();
  for (const std::string& arg : command) {
    args.push_back(arg.data());
    sizes.push_back(arg.size());
  }
  return args;
}

redisReply* Answer(redisContext* client) {
  void* reply = nullptr;
  if (redisGetReply(client, &reply) != REDIS_OK) {
    throw std::runtime_error(std::string("redis: ") + client->errstr);
  }
  auto* answer = static_cast<redisReply*>(reply);
  // Error replies are freed here and rethrown with the server's text; any other reply is the
  // caller's to free.
  if (answer->type == REDIS_REPLY_ERROR) {
    const std::string text(answer->str, answer->len);
    freeReplyObject(answer);
    throw std::runtime_error("redis: " + text);
  }
  return answer;
}

}  // namespace

RedisServer::RedisServer() : port_(FreePort()) {
  // dir_ is declared before server_, so the scratch directory exists before the server is told to
  // use it.
  server_ = std::make_unique<BackgroundProcess>(
      std::vector<std::string>{"redis-server", "--port", port_, "--bind", "127.0.0.1", "--save", "",
                               "--appendonly", "no", "--dir", dir_.path().string()},
      RunOptions{});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    // Failed attempts are freed and retried every 20 ms until the 20-second deadline.
    client_ = redisConnect("127.0.0.1", std::stoi(port_));
    if (client_ != nullptr && client_->err == 0) {
      Run({{"PING"}});
      return;
    }
    if (client_ != nullptr) redisFree(client_);
    client_ = nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // On timeout the server's own output goes into the message.
  throw std::runtime_error("redis-server did not start: " + server_->Stderr() + server_->Stdout());
}

RedisServer::~RedisServer() {
  if (client_ != nullptr) redisFree(client_);
}

void RedisServer::Run(const std::vector<std::vector<std::string>>& commands) {
  std::vector<size_t> sizes;
  for (const auto& command : commands) {
    std::vector<const char*> args = Args(command, sizes);
    // All commands are queued before any reply is read, so they go out pipelined; replies then
    // come back one per command in order.
    redisAppendCommandArgv(client_, static_cast<int>(args.size()), args.data(), sizes.data());
  }
  for (size_t i = 0; i < commands.size(); ++i) freeReplyObject(Answer(client_));
}

int64_t RedisServer::Integer(const std::vector<std::string>& command) {
  std::vector<size_t> sizes;
  std::vector<const char*> args = Args(command, sizes);
  redisAppendCommandArgv(client_, static_cast<int>(args.size()), args.data(), sizes.data());
  redisReply* answer = Answer(client_);
  const bool integer = answer->type == REDIS_REPLY_INTEGER;
  // The value is copied before freeing, and the type checked after, so the reply is freed even on
  // a wrong type.
  const int64_t value = answer->integer;
  freeReplyObject(answer);
  if (!integer) throw std::runtime_error("redis: no integer answer to " + command.front());
  return value;
}

}  // namespace orvo::testing_support
