// The terminal stream in a real terminal: streamdemo runs in a tmux pane between two "stty -a"
// snapshots, keys are sent as a user types them, and the terminal must be the same afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testing/process/files.h"
#include "testing/termdemo/tmux.h"

namespace orvo::testing {
namespace {

using testing_support::ReadFile;
using testing_support::ScratchDir;

// Wait until the screen shows `shows`, then send `keys` (tmux key names) or type `text`; with
// `resize`, change the window to that many columns and rows.
struct Step {
  std::string shows;
  std::vector<std::string> keys = {};
  std::string text = "";
  std::pair<int, int> resize = {0, 0};
};

struct SessionCase {
  std::string name;
  std::string env;
  std::vector<Step> steps;
  std::string last_line;  // what the demo prints at the end
};

// "stty -a" without its first line, which holds the window size a case may change.
std::string Settings(const std::filesystem::path& snapshot) {
  const std::string all = ReadFile(snapshot);
  return all.substr(std::min(all.size(), all.find('\n') + 1));
}

void ExpectSession(const SessionCase& c) {
  ScratchDir dir;
  const std::string d = ShellQuote(dir.path().string());
  Tmux tmux("stty -a > " + d + "/before; " + c.env + " " + STREAMDEMO_BINARY + "; stty -a > " + d +
                "/after; echo END-OF-DEMO; exec sleep 3600",
            100, 30);
  for (const Step& step : c.steps) {
    ASSERT_TRUE(tmux.WaitFor(step.shows)) << c.name << ": never shown: " << step.shows << "\n"
                                          << tmux.Capture();
    if (!step.text.empty()) tmux.SendText(step.text);
    if (!step.keys.empty()) tmux.SendKeys(step.keys);
    if (step.resize.first > 0) tmux.Resize(step.resize.first, step.resize.second);
  }
  ASSERT_TRUE(tmux.WaitFor("END-OF-DEMO")) << c.name << "\n" << tmux.Capture();
  EXPECT_NE(tmux.Capture().find(c.last_line + "\n"), std::string::npos) << c.name << "\n"
                                                                        << tmux.Capture();
  const std::string before = Settings(dir.path() / "before");
  EXPECT_FALSE(before.empty()) << c.name;
  EXPECT_EQ(Settings(dir.path() / "after"), before) << c.name << ": terminal not restored";
}

TEST(StreamDemoTest, Sessions) {
  const SessionCase cases[] = {
      {"typing, Ctrl+C to the container, a resize, exit",
       "",
       {{"container$", {}, "hello"},
        {"container$ hello", {"Enter"}},
        {"echo: hello", {"C-c"}},
        {"[container got Ctrl+C]", {}, "", {120, 40}},
        {"[resized to 40x120]", {}, "exit"},
        {"[resized to 40x120]\nexit", {"Enter"}}},
       "stream ended"},
      {"detach sequence",
       "",
       {{"container$", {}, "ls"}, {"container$ ls", {"C-p", "C-q"}}},
       "stream ended: read escape sequence"},
      {"ctrl-p then another key reaches the container",
       "",
       {{"container$", {"C-p", "x", "Enter"}},
        {"echo: ^Px", {}, "exit"},
        {"container$ exit", {"Enter"}}},
       "stream ended"},
      {"NORAW: line mode, Ctrl+C reaches the tool",
       "NORAW=1",
       {{"container$", {}, "hello"}, {"hello", {"Enter"}}, {"echo: hello", {"C-c"}}},
       "stream stopped"},
  };
  for (const SessionCase& c : cases) ExpectSession(c);
}

}  // namespace
}  // namespace orvo::testing
