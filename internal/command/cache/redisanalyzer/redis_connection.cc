/*
 * Connect resolves the host and tries each address in turn, waiting on a non-blocking socket for
 * at most five seconds, then creates a hiredis reader. Send encodes a command into output_, and
 * Write pushes out as much of it as the socket takes. Read pulls bytes, passes them through the
 * AnswerGuard and feeds them to the reader, and Next takes the complete answers out. Close resets
 * the socket, reader, output and guard together, so a reconnect starts with no queued bytes and a
 * fresh parser.
 */
#include "internal/command/cache/redisanalyzer/redis_connection.h"

#include <fcntl.h>
#include <hiredis/hiredis.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "internal/encoding/quote.h"
#include "internal/error.h"

namespace orvo::command::cachecmd::redisanalyzer {
namespace {

constexpr int kConnectTimeoutMs = 5000;
// The most one Read takes from the socket.
constexpr size_t kReadChunk = 16384;
// At most four full chunks, 64 KiB, per Read before control goes back to the loop.
constexpr int kReadsPerTurn = 4;

void CheckPort(const std::string& port) {
  int value = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  // from_chars stops at the first non-digit, so `end` must reach the end of the text: "80x" stops
  // at 'x' and is refused, "+80" fails to parse, "-1" fails the sign check and "70000" fails the
  // range check.
  if (port.empty() || error != std::errc() || end != port.data() + port.size() || value < 0 ||
      value > 65535) {
    throw Error("invalid port \"" + port + "\"");
  }
}

// A connected non-blocking socket to one of the host's addresses; none and the cause in `cause`.
UniqueFd ConnectTo(const addrinfo& address, std::string& cause) {
  // Non-blocking from the start, so the connect can be bounded by poll rather than by the system's
  // own time-out.
  UniqueFd fd(socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                     address.ai_protocol));
  if (!fd) {
    cause = std::strerror(errno);
    return fd;
  }
  int error = 0;
  if (connect(fd.get(), address.ai_addr, address.ai_addrlen) != 0) {
    error = errno;
    // The connect is under way. The socket turns writable when it ends, and SO_ERROR then gives
    // its result, 0 on success.
    if (error == EINPROGRESS) {
      pollfd wait{fd.get(), POLLOUT, 0};
      const int ready = poll(&wait, 1, kConnectTimeoutMs);
      socklen_t length = sizeof error;
      // poll returns 0 when 5000 ms pass without the socket turning writable.
      if (ready == 0) {
        error = ETIMEDOUT;
      } else if (ready < 0 || getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
      }
    }
  }
  if (error != 0) {
    cause = std::strerror(error);
    // An empty fd means failure to the caller; the unconnected socket closes when the local `fd`
    // goes out of scope.
    return {};
  }
  // Each request is one small write that waits for its answer: send it at once.
  const int on = 1;
  setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

}  // namespace

void ReplyDeleter::operator()(redisReply* reply) const { freeReplyObject(reply); }

RedisConnection::RedisConnection(RedisAddress address, AnswerShape shape)
    : address_(std::move(address)), guard_(shape) {}

RedisConnection::~RedisConnection() { Close(); }

void RedisConnection::Close() {
  fd_.reset();
  if (reader_ != nullptr) redisReaderFree(reader_);
  reader_ = nullptr;
  output_.clear();
  written_ = 0;
  guard_.Reset();
}

void RedisConnection::Connect() {
  Close();
  Step("dial " + address_.host + ":" + address_.port, [&] {
    CheckPort(address_.port);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV stops getaddrinfo from looking up service names. CheckPort has already made
    // sure the port is all digits.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int error =
            getaddrinfo(address_.host.c_str(), address_.port.c_str(), &hints, &found)) {
      throw Error(gai_strerror(error));
    }
    std::string cause;
    // Stops at the first address that connects. `cause` holds the latest failure, so the error
    // names the last address tried.
    for (const addrinfo* a = found; a != nullptr && !fd_; a = a->ai_next) {
      fd_ = ConnectTo(*a, cause);
    }
    freeaddrinfo(found);
    if (!fd_) throw Error(cause);
  });
  // The reader is made only after the socket connects. If that fails, Close leaves connected()
  // false again.
  reader_ = redisReaderCreate();
  if (reader_ == nullptr) {
    Close();
    throw Error("dial " + address_.host + ":" + address_.port + ": out of memory");
  }
}

bool RedisConnection::Send(std::initializer_list<std::string_view> args) {
  // With nothing pending, the buffer is reused from its start and keeps its capacity. Otherwise
  // the command is appended after the unwritten bytes, so commands go out in the order they were
  // sent.
  if (!wants_write()) {
    output_.clear();
    written_ = 0;
  }
  // RESP array of bulk strings: {"SCAN", "0"} becomes "*2\r\n$4\r\nSCAN\r\n$1\r\n0\r\n". The
  // length prefixes let an argument hold any bytes, CR LF included.
  output_ += '*';
  output_ += std::to_string(args.size());
  output_ += "\r\n";
  for (std::string_view arg : args) {
    output_ += '$';
    output_ += std::to_string(arg.size());
    output_ += "\r\n";
    output_ += arg;
    output_ += "\r\n";
  }
  guard_.Expect();
  return Write();
}

bool RedisConnection::Write() {
  while (wants_write()) {
    // A server that has hung up must fail the write, not end the process with SIGPIPE.
    const ssize_t n =
        send(fd_.get(), output_.data() + written_, output_.size() - written_, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The socket is full. This returns true with the rest still queued, and wants_write() stays
      // true for a later Write.
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      failure_ = std::strerror(errno);
      return false;
    }
    written_ += static_cast<size_t>(n);
  }
  return true;
}

bool RedisConnection::Read() {
  char buffer[kReadChunk];
  for (int reads = 0; reads < kReadsPerTurn;) {
    const ssize_t n = read(fd_.get(), buffer, sizeof buffer);
    if (n > 0) {
      const std::string_view bytes(buffer, static_cast<size_t>(n));
      try {
        // The guard sees the bytes before the parser does, so a refused answer never reaches the
        // reader.
        guard_.Check(bytes);
      } catch (const Error& refused) {
        failure_ = refused.what();
        return false;
      }
      redisReaderFeed(reader_, bytes.data(), bytes.size());
      // A short read means the socket had no more for now, so this returns without another system
      // call.
      if (bytes.size() < sizeof buffer) return true;
      // A full chunk means more may be waiting. Only such reads count toward the bound; EINTR
      // retries below do not.
      ++reads;
      continue;
    }
    if (n == 0) {
      failure_ = "connection closed by the server";
      return false;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    failure_ = std::strerror(errno);
    return false;
  }
  return true;
}

Reply RedisConnection::Next() {
  void* reply = nullptr;
  // The reply is left null while no answer is complete, which gives an empty Reply.
  if (redisReaderGetReply(reader_, &reply) != REDIS_OK) {
    // The parser's message is quoted so that unprintable bytes are escaped before they are shown.
    throw Error("invalid answer: " + encoding::QuoteUnprintable(reader_->errstr));
  }
  return Reply(static_cast<redisReply*>(reply));
}

}  // namespace orvo::command::cachecmd::redisanalyzer
