/*
 * Runs the terminal's read loop on a thread of its own. The loop waits in poll on a stop pipe, the
 * window-size subscription and the input descriptor, and feeds the bytes it reads into a
 * KeyDecoder. Decoded keys, mouse reports and resizes go to the Events callbacks, and `end` is
 * called when the input ends or fails. The destructor stops the loop by writing one byte to the
 * pipe and joins the thread.
 */
#include "internal/ui/term/input.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "internal/error.h"

namespace orvo::ui::term {
namespace {

// An escape byte with nothing after it for this long is the Esc key, not the start of a
// sequence; terminals send the bytes of one sequence together.
constexpr int kEscapeWaitMs = 50;

}  // namespace

InputReader::InputReader(int input_fd, Events events)
    : input_fd_(input_fd), events_(std::move(events)) {
  int stop_pipe[2];
  // The pipe is non-blocking, so the destructor's one-byte write never blocks.
  if (pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw ErrnoError("cannot read the terminal");
  }
  stop_read_.reset(stop_pipe[0]);
  stop_write_.reset(stop_pipe[1]);
  // The thread starts last, once every member that Loop reads is set.
  thread_ = std::thread([this] { Loop(); });
}

InputReader::~InputReader() {
  const char byte = 1;
  [[maybe_unused]] ssize_t ignored = write(stop_write_.get(), &byte, 1);
  thread_.join();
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
        {stop_read_.get(), POLLIN, 0}, {window_.fd(), POLLIN, 0}, {input_fd_, POLLIN, 0}};
    // While the decoder holds unfinished bytes, poll waits only kEscapeWaitMs. On a timeout those
    // bytes are flushed, so a lone escape byte becomes the Esc key.
    const int ready = poll(fds, 3, decoder.Pending() ? kEscapeWaitMs : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      events_.end(std::string("cannot read the terminal: ") + std::strerror(errno));
      return;
    }
    // The stop pipe is checked first, so a stop wins over input that is ready at the same time.
    if (fds[0].revents != 0) return;
    if (ready == 0) {
      deliver(decoder.Flush());
      continue;
    }
    if (fds[1].revents != 0) {
      window_.Clear();
      events_.resize();
    }
    if (fds[2].revents == 0) continue;
    char buffer[4096];
    const ssize_t n = read(input_fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // A read of zero bytes is end of input. Pending bytes are flushed as keys before `end` is
    // reported.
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
