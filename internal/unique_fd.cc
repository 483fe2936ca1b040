#include "internal/unique_fd.h"

#include <unistd.h>

namespace orvo {

void UniqueFd::reset(int fd) {
  // Never retried after EINTR: on Linux the descriptor is released even then.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

bool UniqueFd::Close() {
  const int fd = release();
  return fd < 0 || ::close(fd) == 0;
}

}  // namespace orvo
