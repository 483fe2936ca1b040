/*
 * ReadWholeFile opens the path close-on-exec and hands the descriptor to ReadToEnd, which reads 8
 * KiB chunks until end of file and throws once the text passes max_bytes.
 */
#include "internal/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "internal/error.h"
#include "internal/unique_fd.h"

namespace orvo {

std::string ReadWholeFile(const std::filesystem::path& path, size_t max_bytes) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw ErrnoError("open " + path.string());
  return ReadToEnd(fd.get(), path, max_bytes);
}

std::string ReadToEnd(int fd, const std::filesystem::path& path, size_t max_bytes) {
  std::string text;
  struct stat info;
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    // The stat size is only a hint for reserve, capped at the bound so a huge file reserves no
    // more than max_bytes.
    text.reserve(std::min(static_cast<size_t>(info.st_size), max_bytes));
  }
  char buffer[8192];
  for (;;) {
    // One byte past the bound tells a file of exactly max_bytes from a larger one.
    const size_t left = max_bytes - text.size();
    // Example: max_bytes 10 with 10 bytes read gives left 0 and room 1; one more byte makes 11 and
    // throws, while a read of 0 returns the 10.
    const size_t room = left < sizeof buffer ? left + 1 : sizeof buffer;
    const ssize_t n = ::read(fd, buffer, room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ErrnoError("read " + path.string());
    if (n == 0) return text;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > max_bytes) {
      throw Error("read " + path.string() + ": larger than " + std::to_string(max_bytes) +
                  " bytes");
    }
  }
}

}  // namespace orvo
