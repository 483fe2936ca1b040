/*
 * Fakes a Redis server on a loopback port: an acceptor thread starts one serving thread per
 * client, which parses each command array and sends whatever bytes the script returns for it,
 * optionally followed by endless filler. The destructor sets stopping_, shuts down the listener to
 * end accept4, then shuts down each client socket to wake its server before joining all threads.
 */
#include "testing/redis/scripted_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <stdexcept>

namespace orvo::testing_support {
namespace {

// Reads a client's commands: arrays of bulk strings, as clients send them.
class CommandReader {
 public:
  explicit CommandReader(int fd) : fd_(fd) {}

  // The next command; nothing once the client has gone or sent something else.
  std::optional<std::vector<std::string>> Next() {
    // A command arrives as "*<count>\r\n" followed by count bulk strings "$<len>\r\n<bytes>\r\n";
    // PING is "*1\r\n$4\r\nPING\r\n".
    const std::optional<int64_t> count = Number('*');
    if (!count) return std::nullopt;
    std::vector<std::string> words;
    for (int64_t i = 0; i < *count; ++i) {
      const std::optional<int64_t> length = Number('$');
      // The extra 2 bytes are the CRLF after each bulk string's bytes.
      if (!length || !Fill(static_cast<size_t>(*length) + 2)) return std::nullopt;
      words.push_back(buffer_.substr(0, static_cast<size_t>(*length)));
      buffer_.erase(0, static_cast<size_t>(*length) + 2);
    }
    return words;
  }

 private:
  bool Fill(size_t bytes) {
    while (buffer_.size() < bytes) {
      char chunk[4096];
      const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
    return true;
  }

  // A line "<kind><number>\r\n".
  std::optional<int64_t> Number(char kind) {
    size_t end;
    while ((end = buffer_.find("\r\n")) == std::string::npos) {
      // Asking for one more byte than held forces at least one more recv; a header past 64 bytes
      // without CRLF ends the reading.
      if (buffer_.size() > 64 || !Fill(buffer_.size() + 1)) return std::nullopt;
    }
    int64_t value = -1;
    std::from_chars(buffer_.data() + 1, buffer_.data() + end, value);
    // The line must start with the expected kind and hold 0 to 1048575; from_chars leaves -1 on a
    // non-number, which fails the check.
    const bool good = buffer_[0] == kind && value >= 0 && value < (1 << 20);
    buffer_.erase(0, end + 2);
    if (!good) return std::nullopt;
    return value;
  }

  int fd_;
  std::string buffer_;
};

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a vanished client into a failed send rather than SIGPIPE.
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

ScriptedRedis::ScriptedRedis(RedisScript script) : script_(std::move(script)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 ||
      bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 64) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener_ >= 0) close(listener_);
    throw std::runtime_error("scripted redis: cannot listen");
  }
  port_ = std::to_string(ntohs(address.sin_port));
  acceptor_ = std::thread([this] { Accept(); });
}

ScriptedRedis::~ScriptedRedis() {
  stopping_ = true;
  shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  close(listener_);
  {
    std::lock_guard lock(mutex_);
    for (int fd : clients_) shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& thread : threads_) thread.join();
  for (int fd : clients_) close(fd);
}

void ScriptedRedis::Accept() {
  for (;;) {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // Once the destructor shuts the listener down, accept4 fails and stopping_ ends the loop.
      if (stopping_ || errno != EINTR) return;
      continue;
    }
    std::lock_guard lock(mutex_);
    // A connection accepted after stopping_ was set is closed rather than served.
    if (stopping_) {
      close(fd);
      return;
    }
    clients_.push_back(fd);
    threads_.emplace_back([this, fd] { Serve(fd); });
  }
}

void ScriptedRedis::Serve(int fd) {
  CommandReader reader(fd);
  // An endless answer repeats this 65536-byte filler (64 << 10), sleeping pace between sends when
  // pace is positive.
  const std::string filler(64 << 10, 'x');
  while (std::optional<std::vector<std::string>> command = reader.Next()) {
    const ScriptedAnswer answer = script_(*command);
    if (!SendAll(fd, answer.bytes)) return;
    // The stream stops only when a send fails or the server is stopping.
    while (answer.endless && !stopping_) {
      if (answer.pace.count() > 0) std::this_thread::sleep_for(answer.pace);
      if (!SendAll(fd, filler)) return;
    }
  }
}

}  // namespace orvo::testing_support
