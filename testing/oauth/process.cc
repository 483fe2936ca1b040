/*
 * Runs a program as a child with a chosen environment, stdin from /dev/null, and stdout and stderr
 * in pipes. Two threads drain those pipes into strings under mutex_ and wake ReadLine through
 * changed_. Wait reaps the child and then joins the threads. The destructor sends SIGTERM and
 * waits when Wait has not run.
 */
#include "testing/oauth/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace orvo::testing_support {

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv,
                                     const std::map<std::string, std::optional<std::string>>& env) {
  std::map<std::string, std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    size_t eq = entry.find('=');
    environment[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // Entries of env override the copy of the test's environment, and nullopt ones drop the name;
  // the map keeps the result sorted by name.
  for (const auto& [name, value] : env) {
    if (value) {
      environment[name] = *value;
    } else {
      environment.erase(name);
    }
  }
  std::vector<std::string> entries;
  for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);

  // Everything the child needs is made before fork: it may only exec there.
  std::vector<std::string> args = argv;
  std::vector<char*> arg_ptrs;
  for (auto& arg : args) arg_ptrs.push_back(arg.data());
  arg_ptrs.push_back(nullptr);
  std::vector<char*> env_ptrs;
  for (auto& entry : entries) env_ptrs.push_back(entry.data());
  env_ptrs.push_back(nullptr);

  int out[2], err[2];
  // O_CLOEXEC keeps the pipe ends out of the exec'd program; dup2 gives the copies on 0, 1 and 2
  // no such flag, so those survive the exec.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // execve does no PATH search, so argv[0] must be a path; if it fails, the child exits 127,
    // which Wait then reports.
    execve(arg_ptrs[0], arg_ptrs.data(), env_ptrs.data());
    _exit(127);
  }
  // The parent drops the write ends so that each pipe reaches end-of-file once the child's copies
  // close.
  close(out[1]);
  close(err[1]);
  out_thread_ = std::thread([this, fd = out[0]] { Drain(fd, &out_, &out_open_); });
  err_thread_ = std::thread([this, fd = err[0]] { Drain(fd, &err_, &err_open_); });
}

BackgroundProcess::~BackgroundProcess() {
  if (status_ < 0) {
    kill(pid_, SIGTERM);
    Wait();
  }
}

void BackgroundProcess::Drain(int fd, std::string* sink, bool* open) {
  char buffer[4096];
  // Ends at end-of-file, or at any read error other than EINTR.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    std::lock_guard lock(mutex_);
    sink->append(buffer, static_cast<size_t>(n));
    changed_.notify_all();
  }
  close(fd);
  std::lock_guard lock(mutex_);
  *open = false;
  changed_.notify_all();
}

std::optional<std::string> BackgroundProcess::ReadLine() {
  std::unique_lock lock(mutex_);
  for (;;) {
    size_t newline = out_.find('\n', read_);
    if (newline != std::string::npos) {
      std::string line = out_.substr(read_, newline - read_);
      read_ = newline + 1;
      return line;
    }
    // Text after the last newline is never returned once the output ends.
    if (!out_open_) return std::nullopt;
    changed_.wait(lock);
  }
}

int BackgroundProcess::Wait() {
  if (status_ < 0) {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by SIGTERM (15) gives 143.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Joined after the child exits; each thread ends only at end-of-file on its pipe.
    out_thread_.join();
    err_thread_.join();
  }
  return status_;
}

std::string BackgroundProcess::Stdout() {
  std::lock_guard lock(mutex_);
  return out_;
}

std::string BackgroundProcess::Stderr() {
  std::lock_guard lock(mutex_);
  return err_;
}

}  // namespace orvo::testing_support
