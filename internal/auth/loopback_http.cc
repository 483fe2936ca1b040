#include "internal/auth/loopback_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <iterator>
#include <list>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "internal/error.h"

namespace orvo::auth {
namespace {

using SteadyClock = std::chrono::steady_clock;

// How long a client may take to read the answer.
constexpr auto kSendTimeout = std::chrono::seconds(5);
constexpr size_t kMaxHead = 8 * 1024;
// What is read and dropped after the answer while waiting for the peer to hang up, and again
// right before closing: closing with unread data resets the connection.
constexpr size_t kMaxDrain = 64 * 1024;
// Each holds a thread.
constexpr size_t kMaxConnections = 16;

// The listeners: one per loopback address.
constexpr size_t kMaxListeners = 2;
// A free port picked for 127.0.0.1 may be taken on [::1]; so many are tried.
constexpr int kFreePortAttempts = 8;

enum class Ready { kReady, kWoken, kTimedOut };

// Waits until one of `fds` has `events`, `wake` (unless -1) is readable, or `deadline` (none: no
// limit) passes. A woken wait wins over a ready `fd`. An error or hang-up on an `fd` counts as
// ready, for the next call on it to report.
Ready Await(std::span<const int> fds, short events, int wake,
            std::optional<SteadyClock::time_point> deadline) {
  std::array<pollfd, kMaxListeners + 1> polled{};
  nfds_t count = 0;
  for (int fd : fds) polled.at(count++) = {.fd = fd, .events = events, .revents = 0};
  polled.at(count++) = {.fd = wake, .events = POLLIN, .revents = 0};  // ignored by poll when -1
  for (;;) {
    int timeout = -1;
    if (deadline) {
      auto left =
          std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now()).count();
      if (left <= 0) return Ready::kTimedOut;
      timeout = static_cast<int>(left);
    }
    int ready = poll(polled.data(), count, timeout);
    if (ready < 0 && errno != EINTR) return Ready::kTimedOut;
    if (ready <= 0) continue;
    if (polled[count - 1].revents != 0) return Ready::kWoken;
    return Ready::kReady;
  }
}

Ready Await(int fd, short events, int wake, std::optional<SteadyClock::time_point> deadline) {
  return Await(std::span<const int>(&fd, 1), events, wake, deadline);
}

bool Transient(int error) { return error == EINTR || error == EAGAIN || error == EWOULDBLOCK; }

bool Retry(ssize_t result) { return result < 0 && Transient(errno); }

enum class Head { kComplete, kTooLarge, kGone };

// Where a connection stands as the accept loop judges it. The first three make room for a new
// connection, in this order; kKept ones, whose whole request head is here, are never dropped.
enum class Standing { kNothingSent, kHeadPart, kAnswered, kKept };

// Whether `more`, following `read` (which holds no blank line), ends a request head; the blank
// line may straddle the two.
bool EndsHead(std::string_view read, std::string_view more) {
  std::string seam(read.substr(read.size() - std::min<size_t>(read.size(), 3)));
  seam.append(more);
  return seam.find("\r\n\r\n") != std::string::npos;
}

// Sends all of `data`; false when the peer is gone or does not take it in time.
bool SendAll(int fd, std::string_view data, SteadyClock::time_point deadline) {
  while (!data.empty()) {
    ssize_t sent = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (Retry(sent)) {
      if (Await(fd, POLLOUT, -1, deadline) != Ready::kReady) return false;
      continue;
    }
    if (sent < 0) return false;
    data.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

// Reads and drops what the peer sends, up to kMaxDrain, until it hangs up or, with nothing
// queued, the wait for more ends: at once when `deadline` has passed.
void Drain(int fd, int wake, SteadyClock::time_point deadline) {
  char buffer[4096];
  for (size_t drained = 0; drained < kMaxDrain;) {
    ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) {
      drained += static_cast<size_t>(got);
      continue;
    }
    if (!Retry(got) || Await(fd, POLLIN, wake, deadline) != Ready::kReady) return;
  }
}

std::string_view Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    default:
      return "";
  }
}

HttpResponse Plain(int status) {
  return HttpResponse{.status = status,
                      .content_type = "text/plain; charset=utf-8",
                      .body = std::string(Reason(status)) + "\n"};
}

std::string Format(const HttpResponse& response, bool with_body) {
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " ";
  out += Reason(response.status);
  out += "\r\n";
  if (!response.content_type.empty()) out += "Content-Type: " + response.content_type + "\r\n";
  out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  if (with_body) out += response.body;
  return out;
}

bool IsTokenChar(unsigned char c) {
  return std::isalnum(c) != 0 ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Anything but blanks and control characters; raw bytes past ASCII pass, as they reach us from
// clients that do not encode them.
bool IsTargetChar(unsigned char c) { return c > 0x20 && c != 0x7f; }

// The loopback address of `family` as the errors name it.
std::string AddressName(int family) { return family == AF_INET6 ? "[::1]" : "127.0.0.1"; }

ErrnoError ListenError(int family, int port, int error) {
  return ErrnoError("listen tcp " + AddressName(family) + ":" + std::to_string(port), error);
}

// Whether a failure to listen on [::1] means the machine has no IPv6 loopback, so no one else
// can listen there either.
bool NoIpv6(int error) { return error == EAFNOSUPPORT || error == EADDRNOTAVAIL; }

// A listening socket on the loopback address of `family` at `port` (0: a free one, which `port`
// then holds); none with errno set when there is none.
UniqueFd ListenOnLoopback(int family, int& port) {
  UniqueFd fd(socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return fd;
  // Only SO_REUSEADDR: with SO_REUSEPORT another process could share the port and see requests.
  int yes = 1;
  setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in ipv4{.sin_family = AF_INET,
                   .sin_port = htons(static_cast<uint16_t>(port)),
                   .sin_addr = {.s_addr = htonl(INADDR_LOOPBACK)},
                   .sin_zero = {}};
  sockaddr_in6 ipv6{.sin6_family = AF_INET6,
                    .sin6_port = htons(static_cast<uint16_t>(port)),
                    .sin6_flowinfo = 0,
                    .sin6_addr = in6addr_loopback,
                    .sin6_scope_id = 0};
  bool v6 = family == AF_INET6;
  auto* address = v6 ? reinterpret_cast<sockaddr*>(&ipv6) : reinterpret_cast<sockaddr*>(&ipv4);
  socklen_t size = v6 ? sizeof ipv6 : sizeof ipv4;
  if (bind(fd.get(), address, size) != 0 || listen(fd.get(), SOMAXCONN) != 0 ||
      getsockname(fd.get(), address, &size) != 0) {
    int error = errno;
    fd.reset();
    errno = error;
    return fd;
  }
  port = ntohs(v6 ? ipv6.sin6_port : ipv4.sin_port);
  return fd;
}

}  // namespace

std::optional<HttpRequest> ParseRequestLine(std::string_view head) {
  size_t end = head.find("\r\n");
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = head.substr(0, end);
  size_t first = line.find(' ');
  size_t last = line.rfind(' ');
  if (first == std::string_view::npos || first == last) return std::nullopt;
  std::string_view method = line.substr(0, first);
  std::string_view target = line.substr(first + 1, last - first - 1);
  std::string_view version = line.substr(last + 1);
  auto all = [](std::string_view text, bool (*allowed)(unsigned char)) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [allowed](char c) { return allowed(c); });
  };
  bool http1 = version.size() == 8 && version.starts_with("HTTP/1.") &&
               std::isdigit(static_cast<unsigned char>(version[7])) != 0;
  if (!all(method, IsTokenChar) || !all(target, IsTargetChar) || !http1) return std::nullopt;
  return HttpRequest{.method = std::string(method), .target = std::string(target)};
}

// A connection and the thread serving it. Only the accept loop closes the socket, once the thread
// has ended: its shutdown() of a connection it drops can then never meet the descriptor's number
// reused for another file.
struct LoopbackHttpServer::Connection {
  enum class Stage { kHead, kAnswer, kAnswered, kDropped };

  UniqueFd socket;
  std::thread thread;
  // Held by the thread over each read of the head and its claim and over marking the answer
  // sent, by the accept loop over judging and dropping: a byte is then always either in the
  // socket or in `head` for the judge to see.
  std::mutex mutex;
  std::string head;  // what the thread has read (and the start of a body); its alone once claimed
  // Leaves kHead once: for kAnswer with the read that brings the whole head, for kDropped when the
  // accept loop needs the place first. kAnswer goes on to kAnswered once the answer is out in
  // full, and kAnswered to kDropped when the accept loop needs the place.
  Stage stage = Stage::kHead;
  std::atomic<bool> done = false;

  // Serving thread: reads the request head, up to and including its blank line, and claims the
  // connection with the read that completes it.
  Head ReadHead(int wake, std::chrono::milliseconds timeout) {
    SteadyClock::time_point deadline = SteadyClock::now() + timeout;
    char buffer[kMaxHead];
    for (;;) {
      if (Await(socket.get(), POLLIN, wake, deadline) != Ready::kReady) return Head::kGone;
      std::lock_guard lock(mutex);
      if (stage != Stage::kHead) return Head::kGone;
      ssize_t got = recv(socket.get(), buffer, kMaxHead - head.size(), 0);
      if (Retry(got)) continue;
      if (got <= 0) return Head::kGone;
      std::string_view more(buffer, static_cast<size_t>(got));
      bool whole = EndsHead(head, more);
      head.append(more);
      if (whole || head.size() == kMaxHead) {
        stage = Stage::kAnswer;
        return whole ? Head::kComplete : Head::kTooLarge;
      }
    }
  }

  // Serving thread: the whole answer is sent, so all the connection still holds a place for is
  // the peer's hang-up.
  void MarkAnswered() {
    std::lock_guard lock(mutex);
    stage = Stage::kAnswered;
  }

  // Accept loop: drops the connection, ending its thread's wait, when it stands as `standing`.
  bool DropIf(Standing standing) {
    std::lock_guard lock(mutex);
    if (Judge() != standing) return false;
    stage = Stage::kDropped;
    shutdown(socket.get(), SHUT_RDWR);
    return true;
  }

 private:
  // With `mutex` held. In kHead, what has arrived of the head counts: what the thread has read
  // and what still waits in the socket, where `head` is short of kMaxHead and holds no blank line.
  Standing Judge() {
    if (stage == Stage::kAnswered) return Standing::kAnswered;
    if (stage != Stage::kHead) return Standing::kKept;
    char queued[kMaxHead];
    ssize_t got = recv(socket.get(), queued, kMaxHead - head.size(), MSG_PEEK | MSG_DONTWAIT);
    // Nothing waiting, the end or an error: the thread meets the latter two.
    size_t waiting = got > 0 ? static_cast<size_t>(got) : 0;
    if (head.empty() && waiting == 0) return Standing::kNothingSent;
    return EndsHead(head, std::string_view(queued, waiting)) ? Standing::kKept
                                                             : Standing::kHeadPart;
  }
};

LoopbackHttpServer::LoopbackHttpServer(int port, Handler handler,
                                       std::chrono::milliseconds head_timeout)
    : handler_(std::move(handler)), head_timeout_(head_timeout) {
  wake_.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (wake_.get() < 0) throw ListenError(AF_INET, port, errno);
  // Both loopback addresses: a browser may take `localhost` for either, and whoever held the
  // other one at this port would be sent the request.
  for (int attempt = 1;; ++attempt) {
    port_ = port;
    UniqueFd ipv4 = ListenOnLoopback(AF_INET, port_);
    if (ipv4.get() < 0) throw ListenError(AF_INET, port, errno);
    UniqueFd ipv6 = ListenOnLoopback(AF_INET6, port_);
    int error = errno;
    if (ipv6.get() < 0 && !NoIpv6(error)) {
      if (port == 0 && error == EADDRINUSE && attempt < kFreePortAttempts) continue;
      throw ListenError(AF_INET6, port_, error);
    }
    listeners_.push_back(std::move(ipv4));
    if (ipv6.get() >= 0) listeners_.push_back(std::move(ipv6));
    break;
  }
  thread_ = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() { Shutdown(); }

void LoopbackHttpServer::Shutdown() {
  std::lock_guard lock(shutdown_mutex_);
  if (!thread_.joinable()) return;
  uint64_t one = 1;
  while (write(wake_.get(), &one, sizeof one) < 0 && errno == EINTR) {
  }
  thread_.join();
  listeners_.clear();  // from here on connections are refused
}

void LoopbackHttpServer::AcceptLoop() {
  std::list<Connection> connections;  // a list: each thread holds on to its element
  // Closes a connection once its thread, which has ended or been told to, is done; what the peer
  // has queued is read off first, without waiting, so that the close is no reset unless the peer
  // is still sending.
  auto retire = [&connections](std::list<Connection>::iterator it) {
    it->thread.join();
    Drain(it->socket.get(), -1, SteadyClock::now());
    return connections.erase(it);
  };
  auto reap = [&] {
    for (auto it = connections.begin(); it != connections.end();) {
      it = it->done ? retire(it) : std::next(it);
    }
  };
  // Drops the oldest connection that has sent nothing, else the oldest still sending its head,
  // else the oldest whose answer is out in full, so that idle ones (a local program's, a
  // browser's speculative ones, those that never hang up) cannot keep out the request that
  // matters; one whose head has arrived whole and is not yet answered is never dropped. False
  // when there is none.
  auto make_room = [&] {
    for (Standing standing : {Standing::kNothingSent, Standing::kHeadPart, Standing::kAnswered}) {
      for (auto it = connections.begin(); it != connections.end(); ++it) {
        if (!it->DropIf(standing)) continue;
        retire(it);
        return true;
      }
    }
    return false;
  };
  // Takes a connection waiting on `listener`, if one is, and serves it; false once woken.
  auto accept_from = [&](int listener) {
    UniqueFd socket(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (socket.get() < 0) {
      if (Transient(errno) || errno == ECONNABORTED) return true;
      // Out of descriptors, say: the listener stays ready, so pause rather than spin.
      return Await(wake_.get(), POLLIN, -1, SteadyClock::now() + std::chrono::milliseconds(100)) !=
             Ready::kReady;
    }
    reap();
    if (connections.size() >= kMaxConnections && !make_room()) return true;
    Connection& slot = connections.emplace_back();
    slot.socket = std::move(socket);
    try {
      slot.thread = std::thread([this, &slot] {
        // Nothing may leave the thread: out of memory, say, the connection ends unanswered.
        try {
          Serve(slot);
        } catch (...) {
        }
        // The peer sees the end now; the descriptor goes when the thread is reaped.
        shutdown(slot.socket.get(), SHUT_RDWR);
        slot.done = true;
      });
    } catch (const std::system_error&) {
      connections.pop_back();  // no thread to be had: the connection closes unanswered
    }
    return true;
  };
  std::vector<int> listening;
  for (const UniqueFd& listener : listeners_) listening.push_back(listener.get());
  while (Await(listening, POLLIN, wake_.get(), std::nullopt) == Ready::kReady &&
         std::all_of(listening.begin(), listening.end(), accept_from)) {
  }
  while (!connections.empty()) retire(connections.begin());
}

void LoopbackHttpServer::Serve(Connection& connection) {
  int socket = connection.socket.get();
  Head read = connection.ReadHead(wake_.get(), head_timeout_);
  if (read == Head::kGone) return;
  HttpResponse response;
  bool with_body = true;
  if (read == Head::kTooLarge) {
    response = Plain(431);
  } else if (std::optional<HttpRequest> request = ParseRequestLine(connection.head)) {
    with_body = request->method != "HEAD";
    response = Answer(*request);
  } else {
    response = Plain(400);
  }
  SteadyClock::time_point deadline = SteadyClock::now() + kSendTimeout;
  if (!SendAll(socket, Format(response, with_body), deadline)) return;
  // Marked before our end goes out, so that a peer that has seen the end and connects again
  // finds this place free.
  connection.MarkAnswered();
  shutdown(socket, SHUT_WR);
  // Closing with unread data would reset the connection and could cost the peer the answer it
  // has not read yet.
  Drain(socket, wake_.get(), deadline);
}

HttpResponse LoopbackHttpServer::Answer(const HttpRequest& request) {
  try {
    return handler_(request);
  } catch (const std::exception&) {
    return Plain(500);
  }
}

}  // namespace orvo::auth
