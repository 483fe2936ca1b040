// Taking over a terminal for an interactive view, with a guaranteed way back: raw input and the
// screen modes the view asks for are undone when the guard ends, when the process exits, and
// when SIGINT, SIGTERM, SIGHUP or SIGQUIT arrives (after which the signal takes its course).
#pragma once

#include <string>
#include <string_view>

namespace orvo::ui::term {

struct TerminalModes {
  bool alt_screen = false;
  bool hide_cursor = true;
  bool bracketed_paste = true;
  // The terminal reports mouse presses, releases and the wheel.
  bool mouse = false;
};

class TerminalGuard {
 public:
  // Puts `input_fd` into raw mode (no echo, no line editing, no signals from keys: Ctrl+C comes
  // as a key) and writes the modes to `output_fd`. Throws orvo::Error when the input is no
  // terminal or another guard is active.
  TerminalGuard(int input_fd, int output_fd, TerminalModes modes);
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;
};

// "standard input", "standard output", "standard error" or "descriptor N".
std::string DescriptorName(int fd);

}  // namespace orvo::ui::term
