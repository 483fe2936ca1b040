// The prompts and views in a real terminal: termdemo runs in a tmux pane, keys are sent as a
// user types them, and the screen is read back. Every run also checks that the terminal's
// settings ("stty -a") are the same after the program as before it, and that the cursor is
// visible and the normal screen shown again.
#include "testing/termdemo/tmux.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "testing/process/files.h"

namespace orvo::testing {
namespace {

using testing_support::ReadFile;

// One pane running termdemo with `args` between two "stty -a" snapshots.
class DemoPane {
 public:
  explicit DemoPane(const std::vector<std::string>& args, const std::string& env = "") {
    std::string demo = std::string(TERMDEMO_BINARY);
    for (const std::string& arg : args) demo += " " + ShellQuote(arg);
    const std::string d = ShellQuote(dir_.path().string());
    const std::string script = "stty -a > " + d + "/before; " + env + " TERMDEMO_PIDFILE=" + d +
                               "/pid " + demo + "; echo exit=$?; stty -a > " + d +
                               "/after; echo END-OF-DEMO; exec sleep 3600";
    tmux_ = std::make_unique<Tmux>(script, 100, 30);
  }
  Tmux& tmux() { return *tmux_; }

  // Waits for the program and the second snapshot; checks the terminal was restored.
  void ExpectRestored(const std::string& name) {
    ASSERT_TRUE(tmux_->WaitFor("END-OF-DEMO")) << name << "\n" << tmux_->Capture();
    const std::string before = ReadFile(dir_ / "before");
    EXPECT_FALSE(before.empty()) << name;
    EXPECT_EQ(before, ReadFile(dir_ / "after")) << name;
    EXPECT_EQ(tmux_->Display("#{cursor_flag} #{alternate_on}"), "1 0") << name;
  }

  pid_t DemoPid() {
    for (int i = 0; i < 200; ++i) {
      const std::string pid = ReadFile(dir_ / "pid");
      if (!pid.empty()) return static_cast<pid_t>(std::stoi(pid));
      usleep(50000);
    }
    return -1;
  }

 private:
  testing_support::ScratchDir dir_;  // first, so that it goes after the pane
  std::unique_ptr<Tmux> tmux_;
};

// Wait until the screen shows every text of `shows`, then send `keys` (tmux key names) or,
// with `text`, type it.
struct Step {
  std::vector<std::string> shows;
  std::vector<std::string> keys;
  std::string text;
};

struct PromptCase {
  std::string name;
  std::vector<std::string> args;
  std::vector<Step> steps;
  // What the screen shows at the end, besides "exit=N".
  std::vector<std::string> finally;
  int exit_code;
};

TEST(TmuxTest, Prompts) {
  const std::vector<std::string> greek = {"alpha", "beta", "gamma"};
  auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const PromptCase cases[] = {
      {"confirm yes with y",
       {"confirm", "Delete everything?", "no"},
       {{{"Delete everything?", "Yes!", "No."}, {"y"}, ""}},
       {"Delete everything? Yes!", "answer: true"},
       0},
      {"confirm keeps the default no on enter",
       {"confirm", "Proceed?", "no"},
       {{{"Proceed?"}, {"Enter"}, ""}},
       {"Proceed? No.", "answer: false"},
       0},
      {"confirm toggled with arrows",
       {"confirm", "Proceed?", "no"},
       {{{"Proceed?"}, {"Left", "Enter"}, ""}},
       {"answer: true"},
       0},
      {"confirm aborted counts as no, also with default yes",
       {"confirm", "Proceed?", "yes"},
       {{{"Proceed?"}, {"C-c"}, ""}},
       {"answer: false"},
       0},
      {"select the third",
       with({"select", "Pick a letter", ""}, greek),
       {{{"Pick a letter", "> alpha", "beta", "gamma"}, {"Down", "Down", "Enter"}, ""}},
       {"Pick a letter gamma", "answer: gamma"},
       0},
      {"select starts at the default",
       with({"select", "Pick a letter", "beta"}, greek),
       {{{"> beta"}, {"Enter"}, ""}},
       {"answer: beta"},
       0},
      {"select aborted",
       with({"select", "Pick a letter", ""}, greek),
       {{{"Pick a letter"}, {"C-c"}, ""}},
       {"error: user aborted"},
       1},
      {"select without options refuses an empty answer",
       {"select", "Nothing here", ""},
       {{{"Nothing here"}, {"Enter"}, ""}, {{"input cannot be empty"}, {"C-c"}, ""}},
       {"error: user aborted"},
       1},
      {"multiselect ticks two",
       with({"multiselect", "Targets", ""}, greek),
       {{{"Targets", "[ ] alpha"}, {"Space", "Down", "Down", "Space"}, ""},
        {{"[x] alpha", "[x] gamma"}, {"Enter"}, ""}},
       {"Targets alpha, gamma", "answer: alpha,gamma"},
       0},
      {"multiselect keeps the preselected",
       with({"multiselect", "Targets", "beta"}, greek),
       {{{"[x] beta"}, {"Enter"}, ""}},
       {"answer: beta"},
       0},
      {"multiselect allows none",
       with({"multiselect", "Targets", "beta"}, greek),
       {{{"[x] beta"}, {"Down", "Space", "Enter"}, ""}},
       {"Targets none", "answer:\nexit=0"},
       0},
      {"input typed",
       {"input", "Instance name", ""},
       {{{"Instance name"}, {}, "my shop 漢字"}, {{"my shop 漢字"}, {"Enter"}, ""}},
       {"Instance name my shop 漢字", "answer: my shop 漢字"},
       0},
      {"input prefilled and edited",
       {"input", "Instance name", "prefill", "--default=flag-default"},
       {{{"> prefill"}, {"BSpace", "BSpace"}, ""}, {{"> prefi"}, {"Enter"}, ""}},
       {"answer: prefi"},
       0},
      {"input refuses empty",
       {"input", "Instance name", ""},
       {{{"Instance name"}, {"Enter"}, ""},
        {{"input cannot be empty"}, {}, "x"},
        {{"> x"}, {"Enter"}, ""}},
       {"answer: x"},
       0},
      {"input aborted",
       {"input", "Instance name", "abc"},
       {{{"> abc"}, {"C-c"}, ""}},
       {"error: user aborted"},
       1},
      {"input given flag asks nothing",
       {"input", "Instance name", "", "--given=from-flag"},
       {},
       {"answer: from-flag"},
       0},
      {"selectone on a terminal ignores the flag default",
       {"selectone", "Region", "region", "--default=us", "eu", "us"},
       {{{"Region", "> eu"}, {"Enter"}, ""}},
       {"answer: eu"},
       0},
      {"selectone given empty asks",
       {"selectone", "Region", "region", "--given=", "eu", "us"},
       {{{"Region"}, {"Down", "Enter"}, ""}},
       {"answer: us"},
       0},
      {"selectone given asks nothing",
       {"selectone", "Region", "region", "--given=ap", "eu", "us"},
       {},
       {"answer: ap"},
       0},
  };
  for (const PromptCase& c : cases) {
    DemoPane pane(c.args);
    for (const Step& step : c.steps) {
      for (const std::string& text : step.shows) {
        ASSERT_TRUE(pane.tmux().WaitFor(text)) << c.name << ": never shown: " << text << "\n"
                                               << pane.tmux().Capture();
      }
      if (!step.text.empty()) pane.tmux().SendText(step.text);
      if (!step.keys.empty()) pane.tmux().SendKeys(step.keys);
    }
    pane.ExpectRestored(c.name);
    const std::string screen = pane.tmux().Capture();
    for (const std::string& text : c.finally) {
      EXPECT_NE(screen.find(text), std::string::npos) << c.name << ": missing " << text << "\n"
                                                      << screen;
    }
    EXPECT_NE(screen.find("exit=" + std::to_string(c.exit_code)), std::string::npos)
        << c.name << "\n"
        << screen;
  }
}

TEST(TmuxTest, SigtermRestoresTerminal) {
  DemoPane pane({"confirm", "Waiting for a signal?", "no"});
  ASSERT_TRUE(pane.tmux().WaitFor("Waiting for a signal?")) << pane.tmux().Capture();
  const pid_t pid = pane.DemoPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  pane.ExpectRestored("sigterm");
  EXPECT_NE(pane.tmux().Capture().find("exit=143"), std::string::npos) << pane.tmux().Capture();
}

TEST(TmuxTest, FullScreenViewUsesAlternateScreenAndFollowsResize) {
  DemoPane pane({"fullscreen"});
  Tmux& tmux = pane.tmux();
  ASSERT_TRUE(tmux.WaitFor("count 0")) << tmux.Capture();
  EXPECT_EQ(tmux.Display("#{alternate_on}"), "1");
  EXPECT_TRUE(tmux.WaitFor("size 100x30")) << tmux.Capture();
  tmux.SendKeys({"+", "+"});
  EXPECT_TRUE(tmux.WaitFor("count 2")) << tmux.Capture();
  tmux.Resize(70, 20);
  EXPECT_TRUE(tmux.WaitFor("size 70x20")) << tmux.Capture();
  // Back to the first size, so that the settings after compare equal to those before.
  tmux.Resize(100, 30);
  EXPECT_TRUE(tmux.WaitFor("size 100x30")) << tmux.Capture();
  tmux.SendKeys({"q"});
  pane.ExpectRestored("fullscreen");
  const std::string screen = tmux.Capture();
  EXPECT_NE(screen.find("fullscreen ended"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("count 2"), std::string::npos) << screen;
}

TEST(TmuxTest, StylesColouredOnTerminalUnlessNoColor) {
  {
    DemoPane pane({"styles"}, "COLORTERM=truecolor");
    ASSERT_TRUE(pane.tmux().WaitFor("END-OF-DEMO"));
    const std::string screen = pane.tmux().Capture(true);
    EXPECT_NE(screen.find("\x1b["), std::string::npos) << screen;
    EXPECT_NE(pane.tmux().Capture().find("│ Done │"), std::string::npos);
  }
  {
    DemoPane pane({"styles"}, "NO_COLOR=1");
    ASSERT_TRUE(pane.tmux().WaitFor("END-OF-DEMO"));
    const std::string screen = pane.tmux().Capture(true);
    EXPECT_EQ(screen.find("\x1b["), std::string::npos) << screen;
    EXPECT_NE(screen.find("╭──────╮"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\n Careful\n"), std::string::npos) << screen;
  }
}

TEST(TmuxTest, ProgressBarsEndFull) {
  DemoPane pane({"progress"});
  pane.ExpectRestored("progress");
  const std::string screen = pane.tmux().Capture();
  EXPECT_NE(screen.find("           api ████████████████████ 4/4"), std::string::npos) << screen;
  EXPECT_NE(screen.find("worker-service ████████████████████ 4/4"), std::string::npos) << screen;
}

}  // namespace
}  // namespace orvo::testing
