// A private tmux server with one session, for tests that drive programs in a real terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvo::testing {

class Tmux {
 public:
  // Starts a server on a socket of its own with one session of the given size running
  // `command` through the shell. Throws when tmux is missing or cannot start.
  Tmux(const std::string& command, int width, int height);
  // Stops the server.
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Key names as tmux knows them ("Enter", "Down", "C-c", "Space").
  void SendKeys(const std::vector<std::string>& keys);
  // Text typed as it is.
  void SendText(const std::string& text);
  // The visible screen as text; `escapes` keeps the colour and attribute sequences.
  std::string Capture(bool escapes = false);
  // Waits until the screen shows `text` (gives up after a generous while); true when it does.
  bool WaitFor(std::string_view text);
  // A format of the pane, such as "#{cursor_flag}".
  std::string Display(const std::string& format);
  void Resize(int width, int height);

 private:
  std::string Command(std::vector<std::string> args);

  std::string socket_;
};

// `text` in single quotes for the shell.
std::string ShellQuote(const std::string& text);

}  // namespace orvo::testing
