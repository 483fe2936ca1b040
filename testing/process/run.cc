#include "testing/process/run.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "testing/process/spawn.h"

namespace orvo::testing_support {

Result RunProgram(const std::vector<std::string>& argv, const RunOptions& options) {
  Child child = Spawn(argv, options);
  // Input is written as the child reads it, between reads of its output, so that neither side
  // waits on a full pipe.
  fcntl(child.in, F_SETFL, O_NONBLOCK);
  size_t written = 0;
  if (options.stdin_text.empty()) {
    close(child.in);
    child.in = -1;
  }
  Result result;
  pollfd fds[3] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}, {child.in, POLLOUT, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
      } else {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      ssize_t n = write(fds[2].fd, options.stdin_text.data() + written,
                        options.stdin_text.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // Done, or the child stopped reading (EPIPE): either way its input ends here.
      if (written == options.stdin_text.size() || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  if (fds[2].fd >= 0) close(fds[2].fd);
  result.status = WaitForExit(child.pid);
  return result;
}

}  // namespace orvo::testing_support
