#include "internal/docker/stream/input_source.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "internal/error.h"

namespace orvo::docker::stream {

InputSource::InputSource(int fd) : fd_(fd), wake_(eventfd(0, EFD_CLOEXEC)) {
  if (!wake_) throw ErrnoError("input wake-up");
}

size_t InputSource::Read(char* data, size_t size) {
  for (;;) {
    pollfd fds[2] = {{wake_.get(), POLLIN, 0}, {fd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw ErrnoError("wait for input");
    }
    // Under the lock, so that Close never returns while a read of the descriptor runs. The
    // descriptor is readable (or at its end), so the read does not block.
    std::lock_guard lock(mutex_);
    if (closed_) return 0;
    if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) continue;
    const ssize_t n = read(fd_, data, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR && errno != EAGAIN) throw ErrnoError("read input");
  }
}

void InputSource::Close() {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  closed_ = true;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t ignored = write(wake_.get(), &one, sizeof one);
}

}  // namespace orvo::docker::stream
