#include "internal/ui/term/input.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "internal/error.h"

namespace orvo::ui::term {
namespace {

// An escape byte with nothing after it for this long is the Esc key, not the start of a
// sequence; terminals send the bytes of one sequence together.
constexpr int kEscapeWaitMs = 50;

int winch_pipe[2] = {-1, -1};

void OnWinch(int) {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t ignored = write(winch_pipe[1], &byte, 1);
  errno = saved_errno;
}

void Drain(int fd) {
  char buffer[64];
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
}

struct sigaction previous_winch {};

}  // namespace

InputReader::InputReader(int input_fd, Events events)
    : input_fd_(input_fd), events_(std::move(events)) {
  if (winch_pipe[0] < 0 && pipe2(winch_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw ErrnoError("cannot watch the terminal size");
  }
  if (pipe2(stop_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw ErrnoError("cannot read the terminal");
  }
  Drain(winch_pipe[0]);
  struct sigaction action {};
  action.sa_handler = OnWinch;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGWINCH, &action, &previous_winch);
  thread_ = std::thread([this] { Loop(); });
}

InputReader::~InputReader() {
  const char byte = 1;
  [[maybe_unused]] ssize_t ignored = write(stop_pipe_[1], &byte, 1);
  thread_.join();
  sigaction(SIGWINCH, &previous_winch, nullptr);
  close(stop_pipe_[0]);
  close(stop_pipe_[1]);
}

void InputReader::Loop() {
  KeyDecoder decoder;
  auto deliver = [this](std::vector<Key> keys) {
    for (Key& key : keys) {
      if (key.type == KeyType::kMouse) {
        if (events_.mouse) events_.mouse(key.mouse);
      } else if (key.type != KeyType::kUnknown) {
        events_.key(std::move(key));
      }
    }
  };
  while (true) {
    pollfd fds[3] = {
        {stop_pipe_[0], POLLIN, 0}, {winch_pipe[0], POLLIN, 0}, {input_fd_, POLLIN, 0}};
    const int ready = poll(fds, 3, decoder.Pending() ? kEscapeWaitMs : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      events_.end(std::string("cannot read the terminal: ") + std::strerror(errno));
      return;
    }
    if (fds[0].revents != 0) return;
    if (ready == 0) {
      deliver(decoder.Flush());
      continue;
    }
    if (fds[1].revents != 0) {
      Drain(winch_pipe[0]);
      events_.resize();
    }
    if (fds[2].revents == 0) continue;
    char buffer[4096];
    const ssize_t n = read(input_fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      deliver(decoder.Flush());
      events_.end(n == 0 ? "the terminal input ended"
                         : std::string("cannot read the terminal: ") + std::strerror(errno));
      return;
    }
    deliver(decoder.Feed(std::string_view(buffer, static_cast<size_t>(n))));
  }
}

}  // namespace orvo::ui::term
