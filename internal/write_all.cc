/*
 * Writes a buffer in a loop, advancing past each partial write and retrying writes interrupted by
 * a signal.
 */
#include "internal/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace orvo {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace orvo
