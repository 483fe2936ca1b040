#include "internal/ui/term/window_subscription.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "internal/error.h"

namespace orvo::ui::term {
namespace {

constexpr int kSlots = 32;

// Each slot holds a subscription's write descriptor plus one (zero: free), so that the handler
// reads them without a lock. `in_handler` counts the handlers running, so that a subscription
// leaves only once no handler can still write to its pipe.
std::atomic<int> slots[kSlots];
std::atomic<int> in_handler{0};
struct sigaction previous {};

void OnWindowChange(int signal_number, siginfo_t* info, void* context) {
  const int saved = errno;
  in_handler.fetch_add(1);
  for (std::atomic<int>& slot : slots) {
    const int fd = slot.load() - 1;
    const char byte = 1;
    // Non-blocking: with the pipe full, the subscriber has a change to see already.
    if (fd >= 0) {
      [[maybe_unused]] ssize_t ignored = write(fd, &byte, 1);
    }
  }
  in_handler.fetch_sub(1);
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    previous.sa_sigaction(signal_number, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal_number);
  }
  errno = saved;
}

void InstallOnce() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    // The handler found is read before ours can run.
    sigaction(SIGWINCH, nullptr, &previous);
    struct sigaction action {};
    action.sa_sigaction = OnWindowChange;
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, nullptr);
  });
}

}  // namespace

WindowSubscription::WindowSubscription() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw ErrnoError("watch the window size");
  read_.reset(fds[0]);
  write_.reset(fds[1]);
  for (int i = 0; i < kSlots && slot_ < 0; ++i) {
    int free = 0;
    if (slots[i].compare_exchange_strong(free, write_.get() + 1)) slot_ = i;
  }
  if (slot_ < 0) throw Error("watch the window size: too many watchers");
  InstallOnce();
}

WindowSubscription::~WindowSubscription() {
  if (slot_ < 0) return;
  slots[slot_].store(0);
  while (in_handler.load() != 0) std::this_thread::yield();
}

void WindowSubscription::Clear() {
  char buffer[64];
  while (read(read_.get(), buffer, sizeof buffer) > 0) {
  }
}

}  // namespace orvo::ui::term
