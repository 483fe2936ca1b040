// The user's terminal wired to an attached container: keystrokes to its standard input, its
// output back, raw mode for the session and put back exactly once, the detach sequence
// (ctrl-p ctrl-q), and the container's terminal following the window's size.
//
//   auto in = stream::NewIn(STDIN_FILENO);
//   auto out = stream::NewOut(ctx.out);
//   stream::HijackedIOStreamer streamer{in, out, STDIN_FILENO, &std::cout, &std::cerr, conn, tty};
//   streamer.Stream(stop);  // throws orvo::Error; DetachError after ctrl-p ctrl-q
#pragma once

#include <termios.h>

#include <memory>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>

#include "internal/docker/engine/client.h"
#include "internal/docker/engine/connection.h"
#include "internal/error.h"

namespace orvo::docker::stream {

// What In and Out share: the descriptor (0 when none), whether it is a terminal, and the
// settings saved before raw mode.
class CommonStream {
 public:
  uintptr_t FD() const { return fd_; }
  bool IsTerminal() const { return is_terminal_; }
  void SetIsTerminal(bool is_terminal) { is_terminal_ = is_terminal; }
  // Puts the saved settings back, if any; a failure is ignored.
  void RestoreTerminal();

 protected:
  uintptr_t fd_ = 0;
  bool is_terminal_ = false;
  std::optional<termios> state_;
};

class In : public CommonStream {
 public:
  // The process's descriptor `fd`, a terminal when it answers the terminal query.
  explicit In(int fd);
  // Raw mode unless NORAW is set or this is no terminal; throws the system's failure.
  void SetRawTerminal();
  // "the input device is not a TTY" when both are set and this is no terminal.
  void CheckTty(bool attach_stdin, bool tty) const;
};

class Out : public CommonStream {
 public:
  // `out` counts as a terminal only when it is the process's standard output or error stream
  // and that descriptor is a terminal.
  explicit Out(std::ostream& out);
  std::ostream& stream() { return out_; }
  // Only forgets saved settings (under the same condition as In's); output is never changed.
  void SetRawTerminal();
  // Rows and columns of the window; {0, 0} when no terminal or unreadable.
  engine::ConsoleSize GetTtySize() const;

 private:
  std::ostream& out_;
};

std::shared_ptr<In> NewIn(int fd);
std::shared_ptr<Out> NewOut(std::ostream& out);

// The session ended because the user typed the detach sequence.
class DetachError : public Error {
 public:
  DetachError() : Error("read escape sequence") {}
};

struct HijackedIOStreamer {
  std::shared_ptr<In> in;
  std::shared_ptr<Out> out;
  int input_fd = -1;                      // what is sent to the container; -1: nothing
  std::ostream* output_stream = nullptr;  // the container's output
  std::ostream* error_stream = nullptr;   // its error output (framed streams only)
  std::shared_ptr<engine::Connection> resp;
  bool tty = false;

  // Pumps both directions until the output ends, the input ends (and then the output), the
  // detach sequence, or `stop` (then it returns normally); restores the terminal before it
  // returns. No task it started outlives the objects it uses: `input_fd` is not read and the
  // output streams are not written once it returned (later output of the container is
  // dropped); `input_fd` stays open, the caller's to close.
  void Stream(std::stop_token stop);
};

// Resizes the container's terminal to `out`'s window on every SIGWINCH until `stop`; a failed
// resize prints "Error resizing terminal: <text>" on `out`'s stream (not after `stop`). Returns
// at once: a task of its own does the work, holding what it uses.
void MonitorTtySize(std::stop_token stop, std::shared_ptr<engine::Client> client,
                    const std::string& container_id, std::shared_ptr<Out> out);

}  // namespace orvo::docker::stream
