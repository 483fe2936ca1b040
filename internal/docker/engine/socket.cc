/*
 * Opens and drives one connection to the Docker engine. Dial connects over a Unix path or TCP,
 * makes the descriptor non-blocking, pairs it with an eventfd and, for TLS endpoints, runs the
 * handshake. For TCP, ConnectToFirst gives each resolved address a share of the time limit.
 * ReadSome, WriteAll and ShutdownWrite retry on EINTR, and on EAGAIN or OpenSSL's
 * WANT_READ/WANT_WRITE they wait in poll. Each wait also watches the eventfd, so Close from
 * another thread sets closed_, signals the eventfd and fails the blocked call. Every SSL call goes
 * through CallTls, which serializes it with a mutex and blocks SIGPIPE around it.
 */
#include "internal/docker/engine/socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <openssl/err.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "internal/error.h"
#include "internal/tls/peer.h"

namespace orvo::docker::engine {
namespace {

// OpenSSL writes with write(2): an engine that hung up must fail the call, not raise SIGPIPE.
class SigpipeBlocked {
 public:
  // Blocks SIGPIPE for the calling thread only and keeps the previous mask in old_.
  SigpipeBlocked() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeBlocked() {
    // With a zero time-out, sigtimedwait only drains a SIGPIPE that became pending while blocked,
    // so it is not delivered once the old mask returns.
    const timespec now{};
    while (sigtimedwait(&pipe_, nullptr, &now) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t pipe_;
  sigset_t old_;
};

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kMinAddressShare{2};

// The time left until `deadline` in `Unit`s, rounded up so that a wait never ends early.
template <class Unit>
Unit Left(Clock::time_point deadline) {
  // Rounding up means 1.2 ms left gives 2 ms, not 1, so a poll never wakes before the deadline.
  return std::chrono::ceil<Unit>(deadline - Clock::now());
}

// A listener whose queue is full holds a Unix connect until it accepts, which it may never do:
// the connect waits for room no longer than the socket's send time-out.
UniqueFd ConnectUnix(const std::string& path, std::chrono::milliseconds limit) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path needs room for the path and its NUL, so a path whose length equals the field size is
  // refused.
  if (path.size() >= sizeof address.sun_path) throw Error("socket path too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) throw ErrnoError("socket");
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const auto left = Left<std::chrono::microseconds>(deadline);
    // Each retry after EINTR sets a fresh, shorter time-out from the same fixed deadline.
    if (left.count() <= 0) throw ErrnoError("connect", ETIMEDOUT);
    // Never zero, which would mean no time-out at all.
    const timeval wait{.tv_sec = static_cast<time_t>(left.count() / 1000000),
                       .tv_usec = static_cast<suseconds_t>(left.count() % 1000000)};
    if (setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait) != 0) {
      throw ErrnoError("setsockopt");
    }
    if (connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
    if (errno == EAGAIN) throw ErrnoError("connect", ETIMEDOUT);  // the time-out, still no room
    if (errno != EINTR) throw ErrnoError("connect");
  }
  // Writes wait in poll, not in the send time-out.
  const timeval none{};
  if (setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none) != 0) {
    throw ErrnoError("setsockopt");
  }
  return fd;
}

// 0 once connected, else the error; an address that never answers gives up at `deadline`
// instead of after the system's minutes, however often a signal wakes the wait.
int ConnectBy(int fd, const sockaddr* address, socklen_t length, Clock::time_point deadline) {
  // The socket is non-blocking, so connect usually returns EINPROGRESS and the outcome is found by
  // waiting until the socket is writable.
  if (connect(fd, address, length) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  pollfd ready{fd, POLLOUT, 0};
  for (;;) {
    const auto left = Left<std::chrono::milliseconds>(deadline);
    if (left.count() <= 0) return ETIMEDOUT;
    // A poll woken by a signal loops and recomputes the time left from the fixed deadline, so
    // signals cannot stretch the wait.
    const int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled > 0) break;
    if (polled < 0 && errno != EINTR) return errno;
  }
  int error = 0;
  socklen_t size = sizeof error;
  // Writable only means the attempt ended. SO_ERROR gives 0 on success, or the failure's errno,
  // such as ECONNREFUSED.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
  return error;
}

// When the next of `untried` addresses gives up: an even share of the time left, but at least
// kMinAddressShare of it, and all of it for the last one. A dead address (a firewall that drops)
// must not take the time of a live one behind it.
Clock::time_point ShareOf(Clock::time_point deadline, size_t untried) {
  const auto now = Clock::now();
  const auto left = deadline - now;
  if (untried <= 1 || left <= Clock::duration::zero()) return deadline;
  // Example: with 10 s left and 3 addresses untried, the share is max(3.33 s, 2 s) = 3.33 s. With
  // 3 s left and 3 untried it is max(1 s, 2 s) = 2 s, still within the min with the 3 s left.
  const auto share =
      std::max<Clock::duration>(left / static_cast<Clock::rep>(untried), kMinAddressShare);
  return now + std::min<Clock::duration>(left, share);
}

UniqueFd ConnectTcp(const std::string& host, const std::string& port,
                    std::chrono::milliseconds limit) {
  // ai_family is left unspecified, so both IPv4 and IPv6 addresses come back, in the resolver's
  // order.
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (int status = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); status != 0) {
    throw Error(std::string("resolve: ") + gai_strerror(status));
  }
  // Frees the resolver's list on return or throw, after ConnectToFirst has finished with it.
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
  return ConnectToFirst(found, limit);
}

}  // namespace

UniqueFd ConnectToFirst(const addrinfo* addresses, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  size_t untried = 0;
  // The list is counted first so each ShareOf call knows how many addresses remain, this one
  // included.
  for (const addrinfo* a = addresses; a != nullptr; a = a->ai_next) ++untried;
  // This value survives only for an empty list; otherwise the last address's failure is what gets
  // reported.
  int last_error = ECONNREFUSED;
  for (const addrinfo* a = addresses; a != nullptr; a = a->ai_next, --untried) {
    UniqueFd fd(
        socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol));
    if (!fd) {
      // A socket that cannot be created uses no time, so its share passes to the addresses behind
      // it.
      last_error = errno;
      continue;
    }
    last_error = ConnectBy(fd.get(), a->ai_addr, a->ai_addrlen, ShareOf(deadline, untried));
    if (last_error == 0) return fd;
  }
  throw ErrnoError("connect", last_error);
}

std::unique_ptr<Socket> Socket::Dial(const Endpoint& endpoint, SSL_CTX* tls,
                                     std::chrono::milliseconds limit) {
  return Step("connect to the Docker engine at " + Describe(endpoint), [&] {
    UniqueFd fd = endpoint.unix_path.empty()
                      ? ConnectTcp(ResolverHost(endpoint), endpoint.port, limit)
                      : ConnectUnix(endpoint.unix_path, limit);
    // ConnectUnix returns a blocking descriptor. Both kinds are made non-blocking here so every
    // read and write waits in poll, where Close can interrupt it.
    if (fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) | O_NONBLOCK) != 0) {
      throw ErrnoError("fcntl");
    }
    // The eventfd that Close writes to; WaitUntil polls it alongside the connection.
    UniqueFd wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake) throw ErrnoError("eventfd");
    std::unique_ptr<Socket> socket(new Socket(std::move(fd), std::move(wake)));
    // The handshake gets its own full limit, separate from the one spent connecting.
    if (endpoint.tls) socket->Handshake(endpoint, tls, limit);
    return socket;
  });
}

Socket::Socket(UniqueFd fd, UniqueFd wake) : fd_(std::move(fd)), wake_(std::move(wake)) {}

Socket::~Socket() {
  // Only the SSL object is released here; the descriptors are held in UniqueFd members.
  if (ssl_ != nullptr) SSL_free(ssl_);
}

void Socket::Handshake(const Endpoint& endpoint, SSL_CTX* tls, std::chrono::milliseconds limit) {
  ssl_ = SSL_new(tls);
  if (ssl_ == nullptr || SSL_set_fd(ssl_, fd_.get()) != 1) throw Error("tls: " + tls::ErrorText());
  tls::ExpectPeer(ssl_, endpoint.host);
  // An engine that takes the hello and never answers must not hold the command.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // On a non-blocking socket, SSL_connect returns WANT_READ or WANT_WRITE until the engine's
    // part arrives. The loop waits for that direction and calls again.
    auto [result, error] = CallTls([&] { return SSL_connect(ssl_); });
    if (result == 1) return;
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
      if (!WaitUntil(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline)) {
        throw ErrnoError("tls handshake", ETIMEDOUT);
      }
      continue;
    }
    throw Error("tls handshake: " + tls::HandshakeFailure(ssl_));
  }
}

template <class F>
std::pair<int, int> Socket::CallTls(F&& call) {
  // The lock keeps a read on one thread and a write on another from entering OpenSSL on this
  // connection at the same time.
  std::lock_guard lock(tls_mutex_);
  SigpipeBlocked no_sigpipe;
  // Clears the thread's error queue so SSL_get_error and tls::ErrorText see only this call's
  // errors.
  ERR_clear_error();
  int result = call();
  return {result, result > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl_, result)};
}

// time_point::max() makes WaitUntil poll with no time-out, so only readiness or Close ends the
// wait.
void Socket::Wait(short events) { WaitUntil(events, std::chrono::steady_clock::time_point::max()); }

bool Socket::WaitUntil(short events, std::chrono::steady_clock::time_point deadline) {
  using std::chrono::steady_clock;
  for (;;) {
    if (closed_) throw Error("connection closed");
    int timeout = -1;
    if (deadline != steady_clock::time_point::max()) {
      const auto left = Left<std::chrono::milliseconds>(deadline);
      if (left.count() <= 0) return false;
      timeout = static_cast<int>(left.count());
    }
    // Errors and hang-ups on the socket also show in revents and return true, so the retried call
    // is the one that reports them.
    pollfd fds[2] = {{fd_.get(), events, 0}, {wake_.get(), POLLIN, 0}};
    if (poll(fds, 2, timeout) < 0) {
      if (errno == EINTR) continue;
      throw ErrnoError("poll");
    }
    // Checked again after poll because Close may have run while this thread was blocked, and its
    // eventfd write is what woke it.
    if (closed_ || fds[1].revents != 0) throw Error("connection closed");
    if (fds[0].revents != 0) return true;
  }
}

size_t Socket::ReadSome(char* data, size_t size) {
  for (;;) {
    if (closed_) throw Error("read: connection closed");
    if (ssl_ == nullptr) {
      // A recv result of 0 is the end of the stream and is passed up as 0.
      ssize_t n = recv(fd_.get(), data, size, 0);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) throw ErrnoError("read");
      Step("read", [&] { Wait(POLLIN); });
      continue;
    }
    size_t got = 0;
    auto [result, error] = CallTls([&] { return SSL_read_ex(ssl_, data, size, &got); });
    if (result == 1) return got;
    // The engine's close_notify arrived: a clean end of stream.
    if (error == SSL_ERROR_ZERO_RETURN) return 0;
    // With TLS, a read may first need to write, so OpenSSL decides which direction to wait for.
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
      Step("read", [&] { Wait(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT); });
      continue;
    }
    throw Error("read: " + tls::ErrorText());
  }
}

void Socket::WriteAll(const char* data, size_t size) {
  while (size > 0) {
    if (closed_) throw Error("write: connection closed");
    size_t put = 0;
    if (ssl_ == nullptr) {
      // MSG_NOSIGNAL keeps a hung-up engine from raising SIGPIPE on the plain path, where
      // SigpipeBlocked is not used.
      ssize_t n = send(fd_.get(), data, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) throw ErrnoError("write");
      if (n < 0) {
        Step("write", [&] { Wait(POLLOUT); });
        continue;
      }
      put = static_cast<size_t>(n);
    } else {
      // After a WANT_* result, the loop passes the same data and size again, as OpenSSL expects
      // for a retried write.
      auto [result, error] = CallTls([&] { return SSL_write_ex(ssl_, data, size, &put); });
      if (result != 1) {
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
          throw Error("write: " + tls::ErrorText());
        }
        Step("write", [&] { Wait(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT); });
        continue;
      }
    }
    data += put;
    size -= put;
  }
}

void Socket::ShutdownWrite() {
  if (closed_) throw Error("close write: connection closed");
  if (ssl_ != nullptr) {
    // Once: sends close_notify without waiting for the engine's.
    for (;;) {
      auto [result, error] = CallTls([&] { return SSL_shutdown(ssl_); });
      // A result of 0 means our close_notify was sent but the engine's has not arrived; 1 means
      // both. Either is enough here.
      if (result >= 0) break;
      if (error != SSL_ERROR_WANT_WRITE) throw Error("close write: " + tls::ErrorText());
      Step("close write", [&] { Wait(POLLOUT); });
    }
  }
  // Runs for both plain and TLS connections. The read side stays open for the rest of the engine's
  // output.
  if (shutdown(fd_.get(), SHUT_WR) != 0) throw ErrnoError("close write");
}

void Socket::Close() {
  // exchange makes only the first Close signal the eventfd and shut the socket down; later calls
  // return at once.
  if (closed_.exchange(true)) return;
  const uint64_t one = 1;
  // The eventfd write wakes a thread blocked in WaitUntil. Its result is ignored because the
  // socket is shut down either way.
  [[maybe_unused]] ssize_t ignored = write(wake_.get(), &one, sizeof one);
  // The descriptor itself stays open until the Socket is destroyed; only the connection is ended
  // here.
  shutdown(fd_.get(), SHUT_RDWR);
}

}  // namespace orvo::docker::engine
