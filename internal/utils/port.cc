/*
 * Finds a free local TCP port by resolving localhost with port 0, binding and listening on each
 * resulting address in turn, and reading back the port the kernel chose. The UniqueFd closes the
 * listener when the function returns, so the port is not held.
 */
#include "internal/utils/port.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "internal/error.h"
#include "internal/unique_fd.h"

namespace orvo::utils {

std::string GetFreePort() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (int rc = ::getaddrinfo("localhost", "0", &hints, &found); rc != 0) {
    throw Error(std::string("resolve localhost:0: ") + ::gai_strerror(rc));
  }
  // Frees the address list on every exit, the throw below included.
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);

  // IPv4 first, as the tunnels listen on and connect to 127.0.0.1.
  std::vector<const addrinfo*> ordered;
  for (const addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next) {
    if (a->ai_family == AF_INET) ordered.push_back(a);
  }
  for (const addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next) {
    if (a->ai_family != AF_INET) ordered.push_back(a);
  }

  // Each failed step overwrites this, so the error thrown is that of the last address tried.
  int failure = EADDRNOTAVAIL;  // found no address to try
  for (const addrinfo* address : ordered) {
    UniqueFd listener(::socket(address->ai_family, address->ai_socktype, address->ai_protocol));
    if (!listener || ::bind(listener.get(), address->ai_addr, address->ai_addrlen) != 0 ||
        ::listen(listener.get(), 1) != 0) {
      failure = errno;
      continue;
    }
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
      failure = errno;
      continue;
    }
    // The family of the bound address decides which struct holds the port; ntohs turns it from
    // network byte order.
    int port = bound.ss_family == AF_INET6
                   ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                   : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return std::to_string(port);
  }
  throw ErrnoError("listen tcp localhost:0", failure);
}

}  // namespace orvo::utils
