/*
 * Builds In and Out over the process's descriptors, taking one for a terminal only when the
 * current probe says so. In saves the settings and switches to raw mode, Out only drops saved
 * settings, and RestoreTerminal puts back whatever was saved.
 */
#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "internal/docker/stream/stream.h"
#include "internal/ui/term/probe.h"

namespace orvo::docker::stream {
namespace {

// Raw mode is for the user's terminal only; NORAW keeps line mode (Ctrl+C then reaches the tool).
bool RawWanted(const CommonStream& stream) {
  if (!stream.IsTerminal()) return false;
  const auto noraw = ui::term::CurrentProbe().getenv("NORAW");
  // NORAW set but empty counts as unset, so raw mode is still wanted.
  return !noraw || noraw->empty();
}

// The descriptor behind the process's own standard streams; -1 for any other stream.
int StandardDescriptor(const std::ostream& out) {
  if (&out == &std::cout) return STDOUT_FILENO;
  if (&out == &std::cerr || &out == &std::clog) return STDERR_FILENO;
  return -1;
}

}  // namespace

void CommonStream::RestoreTerminal() {
  // With nothing saved (never raw, or an Out) this does nothing; tcsetattr's result is ignored.
  if (state_) tcsetattr(static_cast<int>(fd_), TCSANOW, &*state_);
}

In::In(int fd) {
  if (fd >= 0 && ui::term::CurrentProbe().is_terminal(fd)) {
    // A descriptor that is no terminal leaves fd_ at 0, which FD() then reports.
    fd_ = static_cast<uintptr_t>(fd);
    is_terminal_ = true;
  }
}

void In::SetRawTerminal() {
  if (!RawWanted(*this)) return;
  const int fd = static_cast<int>(fd_);
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) throw ErrnoError("read terminal settings");
  termios raw = saved;
  cfmakeraw(&raw);
  if (tcsetattr(fd, TCSANOW, &raw) != 0) throw ErrnoError("set raw mode");
  // Saved only after raw mode took effect, so a failed switch leaves nothing to restore.
  state_ = saved;
}

void In::CheckTty(bool attach_stdin, bool tty) const {
  if (attach_stdin && tty && !is_terminal_) throw Error("the input device is not a TTY");
}

Out::Out(std::ostream& out) : out_(out) {
  const int fd = StandardDescriptor(out);
  if (fd >= 0 && ui::term::CurrentProbe().is_terminal(fd)) {
    fd_ = static_cast<uintptr_t>(fd);
    is_terminal_ = true;
  }
}

void Out::SetRawTerminal() {
  // Output settings are never changed, so clearing state_ keeps Out's RestoreTerminal from writing
  // any.
  if (RawWanted(*this)) state_.reset();
}

engine::ConsoleSize Out::GetTtySize() const {
  if (!is_terminal_) return {};
  const auto size = ui::term::CurrentProbe().size(static_cast<int>(fd_));
  if (!size) return {};
  return {.height = size->height, .width = size->width};
}

std::shared_ptr<In> NewIn(int fd) { return std::make_shared<In>(fd); }
std::shared_ptr<Out> NewOut(std::ostream& out) { return std::make_shared<Out>(out); }

}  // namespace orvo::docker::stream
