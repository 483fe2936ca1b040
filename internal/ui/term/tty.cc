/*
 * Puts a terminal into raw mode and the requested screen modes. It restores them through one
 * process-wide RestoreState that the guard, an atexit hook and the handlers for four signals
 * share. The constructor fills the state, installs the handlers and sets the active flag before it
 * changes any terminal setting. RestoreNow clears the flag by exchange, so restoring happens at
 * most once, whichever path comes first. A second guard is refused while one is active.
 */
#include "internal/ui/term/tty.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "internal/error.h"
#include "internal/ui/term/ansi.h"
#include "internal/write_all.h"

namespace orvo::ui::term {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// What a signal handler needs to put the terminal back; written before `active` is set.
struct RestoreState {
  // Set last, after every other field, so a handler that sees it true finds the rest written.
  std::atomic<bool> active{false};
  int input_fd = -1;
  int output_fd = -1;
  termios saved{};
  // The undo sequences, held in a fixed buffer that the handler writes without allocating.
  char undo[64] = {};
  size_t undo_length = 0;
  struct sigaction previous[kSignalCount] = {};
};

RestoreState state;
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

// Async-signal-safe: only write and tcsetattr.
void RestoreNow() {
  // The exchange lets only the first caller restore; later calls from atexit or the destructor
  // return at once.
  if (!state.active.exchange(false)) return;
  size_t done = 0;
  while (done < state.undo_length) {
    const ssize_t n = write(state.output_fd, state.undo + done, state.undo_length - done);
    // Interrupted writes are retried. Any other failure, or a zero-length write, stops the output,
    // but the terminal attributes are still restored.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  tcsetattr(state.input_fd, TCSANOW, &state.saved);
}

// Restores the terminal, puts back the earlier action and raises the signal again. A default
// action then ends the process with the terminal already restored. errno is kept for the code the
// signal interrupted.
void OnSignal(int signal_number) {
  const int saved_errno = errno;
  RestoreNow();
  // Hand the signal to whoever had it before: the default action ends the process.
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] == signal_number) sigaction(signal_number, &state.previous[i], nullptr);
  }
  raise(signal_number);
  errno = saved_errno;
}

void AppendUndo(std::string_view sequence) {
  std::memcpy(state.undo + state.undo_length, sequence.data(), sequence.size());
  state.undo_length += sequence.size();
}

}  // namespace

std::string DescriptorName(int fd) {
  switch (fd) {
    case 0:
      return "standard input";
    case 1:
      return "standard output";
    case 2:
      return "standard error";
    default:
      return "descriptor " + std::to_string(fd);
  }
}

TerminalGuard::TerminalGuard(int input_fd, int output_fd, TerminalModes modes) {
  static std::once_flag at_exit;
  // The exit hook is registered once per process, however many guards are made.
  std::call_once(at_exit, [] { std::atexit(RestoreNow); });
  if (state.active.load()) throw Error("the terminal is already in use by another view");

  termios saved{};
  if (tcgetattr(input_fd, &saved) != 0) {
    throw ErrnoError(DescriptorName(input_fd) + " is not a terminal");
  }
  state.input_fd = input_fd;
  state.output_fd = output_fd;
  state.saved = saved;
  // The undo text is complete before the handlers are installed, so a signal right after
  // activation can write all of it.
  state.undo_length = 0;
  AppendUndo(ansi::kReset);
  if (modes.bracketed_paste) AppendUndo(ansi::kDisableBracketedPaste);
  if (modes.mouse) AppendUndo(ansi::kDisableMouse);
  if (modes.alt_screen) AppendUndo(ansi::kLeaveAltScreen);
  if (modes.hide_cursor) AppendUndo(ansi::kShowCursor);

  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &state.previous[i]);
  state.active.store(true);

  // Raw mode turns off CR-to-NL mapping, flow control, echo, line editing and key signals. A read
  // returns after a single byte.
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // On failure the state and handlers are undone before throwing, so a later guard can still
  // start.
  if (tcsetattr(input_fd, TCSANOW, &raw) != 0) {
    const int error = errno;
    RestoreNow();
    for (size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &state.previous[i], nullptr);
    throw ErrnoError("cannot set up " + DescriptorName(input_fd), error);
  }

  std::string enter;
  if (modes.alt_screen) enter += ansi::kEnterAltScreen;
  if (modes.hide_cursor) enter += ansi::kHideCursor;
  if (modes.bracketed_paste) enter += ansi::kEnableBracketedPaste;
  if (modes.mouse) enter += ansi::kEnableMouse;
  // The modes are written only after raw mode succeeds, so a failed setup never changes the
  // screen.
  WriteAll(output_fd, enter);
}

// Restoring is skipped if a signal or exit already did it; the earlier handlers are put back
// either way.
TerminalGuard::~TerminalGuard() {
  RestoreNow();
  for (size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &state.previous[i], nullptr);
}

}  // namespace orvo::ui::term
