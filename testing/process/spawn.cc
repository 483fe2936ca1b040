#include "testing/process/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "internal/process/spawn.h"
#include "testing/process/spawner_thread.h"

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

// All the child needs, made before the fork: in a copy of a process of many threads, only
// async-signal-safe calls are sound until the exec.
struct Exec {
  std::vector<std::string> argv;
  std::vector<std::string> env;
  std::vector<char*> argv_pointers{};
  std::vector<char*> env_pointers{};
  int in = -1, out = -1, err = -1;  // the child's ends of its pipes
};

[[noreturn]] void BecomeTheChild(const Exec& exec, pid_t test, int report) {
  // A peer dies with the test, also when the test is killed or crashes.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != test) _exit(127);  // the test died before the line above
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    sigaction(signal_number, &default_action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (dup2(exec.in, 0) >= 0 && dup2(exec.out, 1) >= 0 && dup2(exec.err, 2) >= 0) {
    // Nothing else of the test's reaches the program.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    execvpe(exec.argv_pointers[0], exec.argv_pointers.data(), exec.env_pointers.data());
  }
  const int error = errno;
  [[maybe_unused]] ssize_t ignored = write(report, &error, sizeof error);
  _exit(127);
}

// Forks and execs; the child reports a failing exec through a close-on-exec pipe, whose end
// without a word means the exec took place.
pid_t ForkAndExec(const Exec& exec) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("spawn: pipe failed");
  const pid_t test = getpid();
  const pid_t pid = fork();
  if (pid == 0) BecomeTheChild(exec, test, report[1]);
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    throw std::runtime_error("spawn: fork failed");
  }
  int error = 0;
  ssize_t n;
  while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n == sizeof error) {
    WaitForExit(pid);
    throw std::runtime_error("spawn: exec " + exec.argv[0] + ": " + std::strerror(error));
  }
  return pid;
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
  Exec exec{.argv = argv,
            .env = process::detail::EnvironmentOf(EnvironmentOf(options)),
            .in = in[0],
            .out = out[1],
            .err = err[1]};
  exec.argv_pointers = process::detail::Pointers(exec.argv);
  exec.env_pointers = process::detail::Pointers(exec.env);
  Child child;
  try {
    child.pid = OnSpawnerThread([&] { return ForkAndExec(exec); });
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
