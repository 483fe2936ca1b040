/*
 * SocketConnection wraps one end of the Unix socket pair that MakeAttachPair creates; the other
 * end goes to the caller as the container. Read and Write retry calls interrupted by a signal,
 * CloseWrite half-closes so the peer reads end of stream, and Close shuts both directions while
 * the descriptor stays open. Frame builds the engine's multiplexed header. RecordingClient keeps
 * its resizes under a mutex.
 */
#include "testing/streamdemo/attach_fakes.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "internal/error.h"

namespace orvo::testing_support {

// One positive recv is returned at once, so a result may be shorter than size; zero means the peer
// closed.
size_t SocketConnection::Read(char* data, size_t size) {
  for (;;) {
    const ssize_t n = recv(fd_.get(), data, size, 0);
    if (n > 0) return static_cast<size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    // Set on both end of stream and error, before returning or throwing.
    read_ended_ = true;
    if (n == 0) return 0;
    throw ErrnoError("read attach connection");
  }
}

void SocketConnection::Write(const char* data, size_t size) {
  // A partial send advances data and loops until every byte is out.
  while (size > 0) {
    // MSG_NOSIGNAL: a container that went away is a failure here, not SIGPIPE.
    const ssize_t n = send(fd_.get(), data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ErrnoError("write attach connection");
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void SocketConnection::CloseWrite() {
  // Counted before shutdown, so a call that throws still counts.
  ++write_closes_;
  if (shutdown(fd_.get(), SHUT_WR) != 0) throw ErrnoError("close write");
}

// The result is ignored; shutting down wakes a recv blocked on another thread.
void SocketConnection::Close() { shutdown(fd_.get(), SHUT_RDWR); }

std::string Frame(char kind, const std::string& payload) {
  const auto size = static_cast<uint32_t>(payload.size());
  std::string frame = {kind, 0, 0, 0};
  // A 300-byte payload gives length bytes 0, 0, 1, 44 after the kind and three zeros.
  for (int shift : {24, 16, 8, 0}) frame += static_cast<char>((size >> shift) & 0xff);
  return frame + payload;
}

AttachPair MakeAttachPair() {
  int fds[2];
  // SOCK_CLOEXEC keeps both ends out of programs started later.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw ErrnoError("socketpair");
  return {std::make_shared<SocketConnection>(UniqueFd(fds[0])), UniqueFd(fds[1])};
}

std::vector<RecordingClient::Resize> RecordingClient::resizes() const {
  std::lock_guard lock(mutex_);
  // A copy is returned so the caller reads it without the lock.
  return resizes_;
}

void RecordingClient::ContainerResize(const std::string& id, int height, int width) {
  {
    std::lock_guard lock(mutex_);
    resizes_.push_back({id, height, width});
  }
  // The lock is released before throwing, and the resize stays recorded.
  if (!failure_.empty()) throw Error(failure_);
}

void RecordingClient::Unused() { throw Error("not used by a stream session"); }

}  // namespace orvo::testing_support
