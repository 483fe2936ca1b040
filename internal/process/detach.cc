#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "internal/process/process.h"
#include "internal/process/spawn.h"

namespace orvo::process {

pid_t Detach(const Command& command) {
  detail::SpawnOptions options;
  options.in.kind = options.out.kind = options.err.kind = detail::Stream::Kind::kNull;
  options.own_session = true;
  const pid_t pid = detail::Spawn(command, options);
  // Only its exit status is left to collect, so no zombie stays while the tool runs on.
  std::thread([pid] {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return pid;
}

}  // namespace orvo::process
