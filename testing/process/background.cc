/*
 * Starts a child through Spawn, feeds it stdin_text, and drains its stdout and stderr on two
 * threads into strings guarded by mutex_, while ReadLine waits on changed_ for new output. Wait
 * reaps once, guarded by waited_, and joins the threads. Stop, Interrupt and the destructor all
 * end in Wait.
 */
#include "testing/process/background.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "internal/write_all.h"
#include "testing/process/spawn.h"

namespace orvo::testing_support {

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv,
                                     const RunOptions& options) {
  Child child = Spawn(argv, options);
  pid_ = child.pid;
  WriteAll(child.in, options.stdin_text);
  // Closing stdin once written gives the child end-of-input.
  close(child.in);
  out_thread_ = std::thread([this, fd = child.out] { Drain(fd, &out_, &out_open_); });
  err_thread_ = std::thread([this, fd = child.err] { Drain(fd, &err_, &err_open_); });
}

// Stop ends in Wait, so both threads are joined before the std::thread members are destroyed.
BackgroundProcess::~BackgroundProcess() { Stop(); }

void BackgroundProcess::Drain(int fd, std::string* sink, bool* open) {
  char buffer[4096];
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
    if (!out_open_) return std::nullopt;
    changed_.wait(lock);
  }
}

int BackgroundProcess::Wait() {
  if (!waited_) {
    waited_ = true;
    status_ = WaitForExit(pid_);
    // Joined only after the child exits; each thread ends at end-of-file on its pipe.
    out_thread_.join();
    err_thread_.join();
  }
  return status_;
}

int BackgroundProcess::Stop() {
  // The signal goes only to a child not yet reaped, so it never reaches a pid the system may have
  // reused.
  if (!waited_) kill(pid_, SIGTERM);
  return Wait();
}

int BackgroundProcess::Interrupt() {
  if (!waited_) kill(pid_, SIGINT);
  return Wait();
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
