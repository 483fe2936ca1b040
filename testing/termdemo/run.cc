/*
 * Starts a program found through PATH, with standard input opened from a file and both output
 * streams sent to one pipe. The environment is the current one with extra_env appended. The parent
 * reads the pipe to its end before waiting for the child, so a child that fills the pipe cannot
 * block both.
 */
#include "testing/termdemo/run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace orvo::testing {

RunResult RunProgram(const std::vector<std::string>& argv, const std::string& stdin_path,
                     const std::vector<std::string>& extra_env) {
  int pipe_fds[2];
  // Close-on-exec, so that only the dup2 copies reach the program: a daemon it starts (the tmux
  // server) must not keep the pipe open.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdin_path.c_str(), O_RDONLY, 0);
  // Both descriptors point at one write end, so standard output and standard error interleave in
  // the order written.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);

  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // The copy keeps the strings alive, and writable, until the spawn.
  std::vector<std::string> env_storage = extra_env;
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  for (std::string& e : env_storage) env.push_back(e.data());
  env.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, the read loop ends once the child and whatever inherited
  // the pipe close it.
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  RunResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    result.output.append(buffer, static_cast<size_t>(n));
  }
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  // A signal adds 128, so SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) result.exit_code = 128 + WTERMSIG(status);
  return result;
}

}  // namespace orvo::testing
