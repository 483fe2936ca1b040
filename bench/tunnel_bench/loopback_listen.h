// The bench's loopback listeners: a socket listening on a free port of 127.0.0.1.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <stdexcept>

namespace orvo::bench {

// Listens on a free loopback port; `address` receives the address bound. Throws when it cannot.
inline int Listen(sockaddr_in& address) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 64) != 0) {
    throw std::runtime_error("listen failed");
  }
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return fd;
}

}  // namespace orvo::bench
