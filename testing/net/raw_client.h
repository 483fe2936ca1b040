// Test support: plain TCP sockets on the loopback addresses, for requests no HTTP client library
// would send and for ports held by another program.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>

namespace orvo::testing_support {

// A socket bound to the loopback address of `family` (AF_INET or AF_INET6).
class LoopbackSocket {
 public:
  explicit LoopbackSocket(int family) : family_(family), fd_(socket(family, SOCK_STREAM, 0)) {}
  ~LoopbackSocket() { close(fd_); }
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  int fd() const { return fd_; }

  // The local port the socket is bound to.
  int BoundPort() const {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.ss_family == AF_INET6
                     ? reinterpret_cast<const sockaddr_in6&>(address).sin6_port
                     : reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }

 protected:
  // The call `use` (bind or connect) on the loopback address of the family at `port`.
  template <typename Use>
  bool At(int port, Use use) {
    if (family_ == AF_INET6) {
      sockaddr_in6 address{};
      address.sin6_family = AF_INET6;
      address.sin6_port = htons(static_cast<uint16_t>(port));
      address.sin6_addr = in6addr_loopback;
      return use(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return use(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }

 private:
  int family_;
  int fd_;
};

// Another program's listener on a loopback address and port (0: a free one); see listening().
class PortHolder : public LoopbackSocket {
 public:
  PortHolder(int family, int port) : LoopbackSocket(family) {
    int yes = 1;  // as a server would, so the port's recent connections do not stand in the way
    setsockopt(fd(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening_ = At(port, ::bind) && listen(fd(), 1) == 0;
  }

  bool listening() const { return listening_; }

 private:
  bool listening_ = false;
};

// Whether the machine has the IPv6 loopback address.
inline bool HasIpv6Loopback() { return PortHolder(AF_INET6, 0).listening(); }

class RawClient : public LoopbackSocket {
 public:
  // Connects to the loopback address of `family` at `port`; see connected().
  explicit RawClient(int port, int family = AF_INET) : LoopbackSocket(family) {
    connected_ = At(port, ::connect);
    int yes = 1;
    setsockopt(fd(), IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // A server that never closes fails the test instead of hanging it.
    timeval limit{.tv_sec = 30, .tv_usec = 0};
    setsockopt(fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }

  bool connected() const { return connected_; }

  // Sends all of `data`; false when the server is gone.
  bool Send(const std::string& data) {
    for (size_t sent = 0; sent < data.size();) {
      ssize_t n = send(fd(), data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  // The next `n` bytes, or fewer when the server closes first or is silent for 30 s.
  std::string Read(size_t n) {
    std::string text;
    char buffer[16384];
    while (text.size() < n) {
      ssize_t got = recv(fd(), buffer, std::min(sizeof buffer, n - text.size()), 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return text;
      text.append(buffer, static_cast<size_t>(got));
    }
    return text;
  }

  // Everything up to the server's close (or reset); throws when the server does not close.
  std::string ReadAll() {
    std::string text;
    char buffer[4096];
    for (;;) {
      ssize_t got = recv(fd(), buffer, sizeof buffer, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno != ECONNRESET) throw std::runtime_error("the server did not close");
      if (got <= 0) return text;
      text.append(buffer, static_cast<size_t>(got));
    }
  }

 private:
  bool connected_ = false;
};

}  // namespace orvo::testing_support
