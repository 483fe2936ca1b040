// One connection to the engine, plain or TLS, whose blocking reads and writes another thread can
// wake by closing it. A read and a write may run at once on two threads.
#pragma once

#include <netdb.h>
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>

#include "internal/docker/engine/endpoint.h"
#include "internal/unique_fd.h"

namespace orvo::docker::engine {

// A non-blocking TCP socket connected to the first of `addresses` (a getaddrinfo list) that takes
// the connection, tried in order, all of them within `limit` together. With `left` the time to
// that deadline and `n` the addresses not yet tried (this one included), an address may take
// min(left, max(left / n, 2 s)): the last one takes all that is left, and one that fails at once
// (refused, unreachable, no socket) leaves its time to the next. So under the 30 s limit a dead
// first address of two gives up after 15 s; under a limit of 2 s or less it takes everything.
// Throws orvo::Error "connect: <last error>".
UniqueFd ConnectToFirst(const addrinfo* addresses, std::chrono::milliseconds limit);

class Socket {
 public:
  // Connects to `endpoint`; with `tls` (for a TLS endpoint) it handshakes and checks the
  // engine's certificate for the endpoint's host. Connecting (to every address the host resolves
  // to, together) and the handshake may each take up to `limit` ("connect: Connection timed out",
  // "tls handshake: Connection timed out"). Throws orvo::Error.
  static std::unique_ptr<Socket> Dial(const Endpoint& endpoint, SSL_CTX* tls,
                                      std::chrono::milliseconds limit);
  ~Socket();
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // Up to `size` bytes; 0 at the end of the stream. Throws once closed or failed.
  size_t ReadSome(char* data, size_t size);
  void WriteAll(const char* data, size_t size);
  // Ends the writing side. With TLS it sends close_notify, then ends the TCP writing side, so the
  // engine reads the end of the input while its own writes go on (TLS 1.3 closes one direction
  // per close_notify; reading continues here until the engine ends its side).
  void ShutdownWrite();
  // Wakes and fails any blocked call; any thread, any number of times.
  void Close();

 private:
  Socket(UniqueFd fd, UniqueFd wake);
  void Handshake(const Endpoint& endpoint, SSL_CTX* tls, std::chrono::milliseconds limit);
  // Blocks until the socket is ready for `events`; throws once closed.
  void Wait(short events);
  // As Wait, but false once `deadline` has passed.
  bool WaitUntil(short events, std::chrono::steady_clock::time_point deadline);
  // One SSL call under the lock: its result and SSL_get_error of it.
  template <class F>
  std::pair<int, int> CallTls(F&& call);

  UniqueFd fd_;
  UniqueFd wake_;  // an eventfd that Close signals
  std::atomic<bool> closed_{false};
  std::mutex tls_mutex_;  // OpenSSL allows one call at a time on a connection
  SSL* ssl_ = nullptr;
};

}  // namespace orvo::docker::engine
