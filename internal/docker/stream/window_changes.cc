#include "internal/docker/stream/window_changes.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "internal/error.h"

namespace orvo::docker::stream {
namespace {

// Written by the signal handler, read by the dispatcher thread; both live for the process.
int signal_pipe[2] = {-1, -1};
struct sigaction previous {};

void OnWindowChange(int signal_number, siginfo_t* info, void* context) {
  const int saved = errno;
  const char byte = 1;
  // Non-blocking: with the pipe full, the dispatcher has a change to report already.
  [[maybe_unused]] ssize_t ignored = write(signal_pipe[1], &byte, 1);
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    previous.sa_sigaction(signal_number, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal_number);
  }
  errno = saved;
}

struct Hub {
  std::mutex mutex;
  std::condition_variable_any changed;
  uint64_t generation = 0;
};

// Never destroyed: the dispatcher runs until the process ends.
Hub& TheHub() {
  static Hub* hub = [] {
    if (pipe2(signal_pipe, O_CLOEXEC) != 0) throw ErrnoError("watch the window size");
    fcntl(signal_pipe[1], F_SETFL, O_NONBLOCK);
    auto* created = new Hub;
    std::thread([created] {
      char buffer[64];
      for (;;) {
        const ssize_t n = read(signal_pipe[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        {
          std::lock_guard lock(created->mutex);
          ++created->generation;
        }
        created->changed.notify_all();
      }
    }).detach();
    struct sigaction action {};
    action.sa_sigaction = OnWindowChange;
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, &previous);
    return created;
  }();
  return *hub;
}

}  // namespace

WindowChanges::WindowChanges() {
  Hub& hub = TheHub();
  std::lock_guard lock(hub.mutex);
  seen_ = hub.generation;
}

bool WindowChanges::Wait(std::stop_token stop) {
  Hub& hub = TheHub();
  std::unique_lock lock(hub.mutex);
  hub.changed.wait(lock, stop, [&] { return hub.generation != seen_; });
  // A change that came with the stop is not reported: after the stop nothing more happens.
  if (stop.stop_requested()) return false;
  seen_ = hub.generation;
  return true;
}

}  // namespace orvo::docker::stream
