/*
 * Drives a tmux server of its own through the tmux command line. The constructor names a socket
 * from the process id and a per-process counter, checks that tmux runs, and starts a detached
 * session named "demo". Every later call goes through Command, which puts "-L socket_" first so
 * that it reaches only this server. The destructor kills that server.
 */
#include "testing/termdemo/tmux.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "testing/process/run.h"

namespace orvo::testing {
namespace {

// tmux as the test's environment has it: the server takes its locale from there.
testing_support::Result RunTmux(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"tmux"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing_support::RunProgram(argv, {.clean_env = false});
}

}  // namespace

// Each quote closes the quoting, adds an escaped quote and reopens it, because nothing is special
// inside single quotes. For example, it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

Tmux::Tmux(const std::string& command, int width, int height) {
  // It is static and atomic, so Tmux objects in one process get different sockets, even when they
  // are made on different threads.
  static std::atomic<int> counter{0};
  socket_ = "orvo-termdemo-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  if (RunTmux({"-V"}).status != 0) {
    throw std::runtime_error("tmux is not installed (scripts/install-deps installs it)");
  }
  // "-f /dev/null" keeps any user configuration out of the server, so keys and options stay at
  // tmux defaults.
  const testing_support::Result started =
      RunTmux({"-L", socket_, "-f", "/dev/null", "new-session", "-d", "-s", "demo", "-x",
               std::to_string(width), "-y", std::to_string(height), command});
  if (started.status != 0)
    throw std::runtime_error("tmux did not start: " + started.out + started.err);
}

Tmux::~Tmux() { RunTmux({"-L", socket_, "kill-server"}); }

std::string Tmux::Command(std::vector<std::string> args) {
  args.insert(args.begin(), {"-L", socket_});
  return RunTmux(args).out;
}

void Tmux::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", "demo"};
  args.insert(args.end(), keys.begin(), keys.end());
  Command(args);
}

// "-l" sends the text literally, so words like "Enter" inside it are typed rather than read as key
// names.
void Tmux::SendText(const std::string& text) { Command({"send-keys", "-t", "demo", "-l", text}); }

std::string Tmux::Capture(bool escapes) {
  if (escapes) return Command({"capture-pane", "-p", "-e", "-t", "demo"});
  return Command({"capture-pane", "-p", "-t", "demo"});
}

bool Tmux::WaitFor(std::string_view text) {
  // It polls every 50 ms for up to 30 s. The capture is plain text, so colour sequences never
  // split a match.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Capture().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string Tmux::Display(const std::string& format) {
  std::string out = Command({"display-message", "-p", "-t", "demo", format});
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void Tmux::Resize(int width, int height) {
  Command(
      {"resize-window", "-t", "demo", "-x", std::to_string(width), "-y", std::to_string(height)});
}

}  // namespace orvo::testing
