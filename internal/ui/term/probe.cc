/*
 * Supplies the operating system's probe and a process-wide pointer to a replacement; ScopedProbe
 * installs itself there and puts back the previous pointer when destroyed.
 */
#include "internal/ui/term/probe.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "internal/process_env.h"

namespace orvo::ui::term {
namespace {

const Probe* current = nullptr;

}  // namespace

Probe Probe::Real() {
  Probe probe;
  probe.getenv = ProcessEnv;
  probe.is_terminal = [](int fd) { return isatty(fd) == 1; };
  probe.size = [](int fd) -> std::optional<Size> {
    winsize ws{};
    // A zero width or height counts as no size, so callers use their fallback.
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return std::nullopt;
    return Size{ws.ws_col, ws.ws_row};
  };
  return probe;
}

const Probe& CurrentProbe() {
  static const Probe real = Probe::Real();
  return current != nullptr ? *current : real;
}

ScopedProbe::ScopedProbe(Probe probe) : previous_(current), probe_(std::move(probe)) {
  // Functions the new probe leaves empty come from the one it replaces, so a test may override
  // just one.
  const Probe& fallback = previous_ != nullptr ? *previous_ : CurrentProbe();
  if (!probe_.getenv) probe_.getenv = fallback.getenv;
  if (!probe_.is_terminal) probe_.is_terminal = fallback.is_terminal;
  if (!probe_.size) probe_.size = fallback.size;
  current = &probe_;
}

ScopedProbe::~ScopedProbe() { current = previous_; }

}  // namespace orvo::ui::term
