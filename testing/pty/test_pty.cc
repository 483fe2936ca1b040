/*
 * Owns a pseudo-terminal pair and a reader thread that drains the controller side into output_
 * under mutex_. Type records mark_ as the output length before sending input, so WaitFor searches
 * only what came after it. WrittenOutput writes a marker to the terminal side and waits until the
 * reader has appended it, so everything earlier has arrived. The destructor sets terminal_ to -1
 * before joining the reader, which checks it on each idle poll.
 */
#include "testing/pty/test_pty.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "internal/write_all.h"

namespace orvo::testing_support {

TestPty::TestPty(int width, int height) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(width);
  size.ws_row = static_cast<unsigned short>(height);
  if (openpty(&controller_, &terminal_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  reader_ = std::thread([this] {
    char buffer[4096];
    while (true) {
      pollfd fd{controller_, POLLIN, 0};
      // The 100 ms timeout makes the loop look at terminal_ regularly, so the thread ends soon
      // after the destructor marks it closed.
      if (poll(&fd, 1, 100) < 0) return;
      if ((fd.revents & POLLIN) == 0) {
        if ((fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return;
        std::lock_guard lock(mutex_);
        if (terminal_ < 0) return;
        continue;
      }
      const ssize_t n = read(controller_, buffer, sizeof buffer);
      if (n <= 0) return;
      std::lock_guard lock(mutex_);
      output_.append(buffer, static_cast<size_t>(n));
    }
  });
}

TestPty::~TestPty() {
  {
    std::lock_guard lock(mutex_);
    close(terminal_);
    terminal_ = -1;
  }
  reader_.join();
  close(controller_);
}

std::string TestPty::Output() const {
  std::lock_guard lock(mutex_);
  return output_;
}

std::string TestPty::WrittenOutput() {
  // The terminal keeps the order of what is written to it: once a marker written now has been
  // read, so has everything before it.
  constexpr std::string_view kMarker = "<test pty: all read>";
  size_t from;
  {
    std::lock_guard lock(mutex_);
    from = output_.size();
  }
  WriteAll(terminal_, kMarker);
  if (!AwaitIn(kMarker, from))
    throw std::runtime_error("the pseudo-terminal's reader never caught up");
  std::lock_guard lock(mutex_);
  // The marker is cut out so callers see only what the view wrote; searching from `from` finds the
  // copy just awaited.
  output_.erase(output_.find(kMarker, from), kMarker.size());
  return output_;
}

bool TestPty::WaitFor(std::string_view text) const {
  size_t from;
  {
    std::lock_guard lock(mutex_);
    from = mark_;
  }
  return AwaitIn(text, from);
}

bool TestPty::AwaitIn(std::string_view text, size_t from) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard lock(mutex_);
      if (output_.find(text, from) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void TestPty::Type(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    // The mark is taken before writing, so anything drawn in answer lands after it.
    mark_ = output_.size();
  }
  WriteAll(controller_, bytes);
}

}  // namespace orvo::testing_support
