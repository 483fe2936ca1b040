// bench/tunnel's view of the TLS stream between orvo and the fake agent: a loopback relay in
// between that reads the record headers of orvo's direction (5 bytes: type, version, length) and
// counts the records.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench/tunnel_bench/loopback_listen.h"

namespace orvo::bench {

class RecordRelay {
 public:
  explicit RecordRelay(int target_port) : target_(target_port) {
    sockaddr_in address;
    fd_ = Listen(address);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RecordRelay() {
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
    for (auto& t : pipes_) t.join();
  }
  int port() const { return port_; }
  // Records orvo sent so far.
  uint64_t records() const { return records_; }

 private:
  void Serve() {
    while (true) {
      int client = accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      int upstream = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<uint16_t>(target_));
      if (connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(client);
        close(upstream);
        continue;
      }
      pipes_.emplace_back([this, client, upstream] {
        std::thread back([client, upstream] { Copy(upstream, client, nullptr); });
        Copy(client, upstream, &records_);
        // orvo has gone: nothing more can reach it, and an agent that keeps its end open must
        // not hold the relay (and the bench's end) for ever.
        shutdown(upstream, SHUT_RDWR);
        back.join();
        close(client);
        close(upstream);
      });
    }
  }

  // Copies until either end closes; with `records`, counts the TLS records passing.
  static void Copy(int from, int to, std::atomic<uint64_t>* records) {
    std::vector<unsigned char> buffer(256 << 10);
    size_t header_at = 0;  // offset of the next record header in the stream
    size_t offset = 0;     // stream bytes before buffer[0]
    unsigned char header[5];
    size_t header_have = 0;
    for (ssize_t n; (n = recv(from, buffer.data(), buffer.size(), 0)) > 0;) {
      size_t got = static_cast<size_t>(n);
      if (records != nullptr) {
        while (header_at < offset + got) {
          header[header_have++] = buffer[header_at - offset];
          ++header_at;
          if (header_have == sizeof header) {
            header_have = 0;
            ++*records;
            header_at += (static_cast<size_t>(header[3]) << 8) | header[4];
          }
        }
        offset += got;
      }
      for (size_t sent = 0; sent < got;) {
        ssize_t w = send(to, buffer.data() + sent, got - sent, MSG_NOSIGNAL);
        if (w <= 0) return;
        sent += static_cast<size_t>(w);
      }
    }
  }

  int target_;
  int fd_;
  int port_ = 0;
  std::atomic<uint64_t> records_ = 0;
  std::vector<std::thread> pipes_;
  std::thread thread_;
};

}  // namespace orvo::bench
