#include "testing/process/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>

#include "internal/process/spawn.h"

namespace orvo::testing_support {
namespace {

// The test's PATH, HOME and TMPDIR only, when asked for a clean environment; the changes on top.
process::Environment EnvironmentOf(const RunOptions& options) {
  process::Environment env{.inherit = !options.clean_env, .changes = {}};
  if (options.clean_env) {
    for (const char* name : {"PATH", "HOME", "TMPDIR"}) {
      if (const char* value = std::getenv(name)) env.changes[name] = value;
    }
  }
  for (const auto& [name, value] : options.env) env.changes[name] = value;
  return env;
}

void ClosePair(int fds[2]) {
  close(fds[0]);
  close(fds[1]);
}

}  // namespace

Child Spawn(const std::vector<std::string>& argv, const RunOptions& options) {
  if (argv.empty()) throw std::runtime_error("spawn: no program");
  // A child that stops reading its input must not end the test with SIGPIPE.
  static std::once_flag ignore_sigpipe;
  std::call_once(ignore_sigpipe, [] { signal(SIGPIPE, SIG_IGN); });

  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("spawn: pipe failed");
  if (pipe2(out, O_CLOEXEC) != 0) {
    ClosePair(in);
    throw std::runtime_error("spawn: pipe failed");
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    ClosePair(in);
    ClosePair(out);
    throw std::runtime_error("spawn: pipe failed");
  }
  using Stream = process::detail::Stream;
  process::Command command{.argv = argv, .env = EnvironmentOf(options)};
  Child child;
  try {
    child.pid = process::detail::Spawn(command, {.in = Stream{Stream::Kind::kDescriptor, in[0]},
                                                 .out = Stream{Stream::Kind::kDescriptor, out[1]},
                                                 .err = Stream{Stream::Kind::kDescriptor, err[1]}});
  } catch (...) {
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    throw;
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  child.in = in[1];
  child.out = out[0];
  child.err = err[0];
  return child;
}

int WaitForExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace orvo::testing_support
