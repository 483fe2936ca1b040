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
using testing_support::ScratchDir;
using testing_support::WriteFile;

// One pane running termdemo with `args` between two "stty -a" snapshots.
class DemoPane {
 public:
  // Builds one shell line for the pane: stty -a into before, termdemo with `env` and the pid file
  // variable in front of it, exit=$?, stty -a into after, and END-OF-DEMO. It ends with exec
  // sleep, so the pane stays open and readable after the program ends.
  explicit DemoPane(const std::vector<std::string>& args, const std::string& env = "",
                    int width = 100, int height = 30) {
    std::string demo = std::string(TERMDEMO_BINARY);
    // Each argument is quoted, so spaces, "漢字" and empty strings each reach termdemo as exactly
    // one argument. An empty argument becomes '' rather than vanishing.
    for (const std::string& arg : args) demo += " " + ShellQuote(arg);
    const std::string d = ShellQuote(dir_.path().string());
    // `env` goes in unquoted before the assignment, so callers can pass assignments such as
    // NO_COLOR=1 or even a redirection such as 2>file.
    const std::string script = "stty -a > " + d + "/before; " + env + " TERMDEMO_PIDFILE=" + d +
                               "/pid " + demo + "; echo exit=$?; stty -a > " + d +
                               "/after; echo END-OF-DEMO; exec sleep 3600";
    tmux_ = std::make_unique<Tmux>(script, width, height);
  }
  Tmux& tmux() { return *tmux_; }

  // Waits for the program and the second snapshot; checks the terminal was restored.
  void ExpectRestored(const std::string& name) {
    // END-OF-DEMO is printed only after the after file has been written, so reading it here cannot
    // race the shell.
    ASSERT_TRUE(tmux_->WaitFor("END-OF-DEMO")) << name << "\n" << tmux_->Capture();
    const std::string before = ReadFile(dir_ / "before");
    // An empty snapshot would make the equality below pass trivially, so it is checked on its own.
    EXPECT_FALSE(before.empty()) << name;
    EXPECT_EQ(before, ReadFile(dir_ / "after")) << name;
    // cursor_flag 1 means the cursor is visible, and alternate_on 0 means the normal screen is
    // shown.
    EXPECT_EQ(tmux_->Display("#{cursor_flag} #{alternate_on}"), "1 0") << name;
  }

  // Reads the pid file every 50 ms, up to 200 times (about 10 s), until it is non-empty. It gives
  // -1 when that never happens, and std::stoi throws if the file holds no number.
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
  // Every entry must be on screen before the step acts. With an empty list the step acts at once.
  std::vector<std::string> shows;
  std::vector<std::string> keys;
  // When both `text` and `keys` are set, the text is typed before the keys.
  std::string text;
};

struct PromptCase {
  std::string name;
  std::vector<std::string> args;
  std::vector<Step> steps;
  // What the screen shows at the end, besides "exit=N".
  std::vector<std::string> finally;
  // Compared with the exit=N line that the script prints from $?.
  int exit_code;
};

// Runs the case in a pane of its own, step by step, and checks the end.
void ExpectSession(const PromptCase& c) {
  // Each case gets a fresh pane and tmux server, so nothing typed in one case reaches the next.
  DemoPane pane(c.args);
  for (const Step& step : c.steps) {
    for (const std::string& text : step.shows) {
      // A failed ASSERT returns only from ExpectSession, so the loops over cases in the tests
      // still run the remaining cases.
      ASSERT_TRUE(pane.tmux().WaitFor(text)) << c.name << ": never shown: " << text << "\n"
                                             << pane.tmux().Capture();
    }
    // Text goes first, so one step can type a value and then confirm it with Enter.
    if (!step.text.empty()) pane.tmux().SendText(step.text);
    if (!step.keys.empty()) pane.tmux().SendKeys(step.keys);
  }
  // Restoration is checked first because it waits for END-OF-DEMO. After that, the capture below
  // already holds the whole run, including exit=N.
  pane.ExpectRestored(c.name);
  const std::string screen = pane.tmux().Capture();
  for (const std::string& text : c.finally) {
    EXPECT_NE(screen.find(text), std::string::npos) << c.name << ": missing " << text << "\n"
                                                    << screen;
  }
  EXPECT_NE(screen.find("exit=" + std::to_string(c.exit_code)), std::string::npos) << c.name << "\n"
                                                                                   << screen;
}

TEST(TmuxTest, Prompts) {
  const std::vector<std::string> greek = {"alpha", "beta", "gamma"};
  // Appends `tail` to a copy of `head`. For example, with({"select", "Pick a letter", ""}, greek)
  // gives six arguments ending in alpha, beta, gamma.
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
  // The cases run one after another, each starting and killing its own tmux server.
  for (const PromptCase& c : cases) ExpectSession(c);
}

TEST(TmuxTest, SigtermRestoresTerminal) {
  DemoPane pane({"confirm", "Waiting for a signal?", "no"});
  ASSERT_TRUE(pane.tmux().WaitFor("Waiting for a signal?")) << pane.tmux().Capture();
  // The pid is termdemo's own, not the shell's, so after the signal the script goes on to print
  // exit=N and take the second snapshot.
  const pid_t pid = pane.DemoPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  pane.ExpectRestored("sigterm");
  // 143 is the shell's status for a process ended by SIGTERM: 128 plus the signal number 15.
  EXPECT_NE(pane.tmux().Capture().find("exit=143"), std::string::npos) << pane.tmux().Capture();
}

TEST(TmuxTest, FullScreenViewUsesAlternateScreenAndFollowsResize) {
  DemoPane pane({"fullscreen"});
  Tmux& tmux = pane.tmux();
  ASSERT_TRUE(tmux.WaitFor("count 0")) << tmux.Capture();
  // The view must be on the alternate screen while it runs; ExpectRestored later requires
  // alternate_on 0.
  EXPECT_EQ(tmux.Display("#{alternate_on}"), "1");
  EXPECT_TRUE(tmux.WaitFor("size 100x30")) << tmux.Capture();
  // Two presses of "+" are expected to raise the shown count from 0 to 2.
  tmux.SendKeys({"+", "+"});
  EXPECT_TRUE(tmux.WaitFor("count 2")) << tmux.Capture();
  // Resizing the window changes the pane size, which the running view has to notice and redraw as
  // "size 70x20".
  tmux.Resize(70, 20);
  EXPECT_TRUE(tmux.WaitFor("size 70x20")) << tmux.Capture();
  // Back to the first size, so that the settings after compare equal to those before.
  tmux.Resize(100, 30);
  EXPECT_TRUE(tmux.WaitFor("size 100x30")) << tmux.Capture();
  tmux.SendKeys({"q"});
  pane.ExpectRestored("fullscreen");
  const std::string screen = tmux.Capture();
  EXPECT_NE(screen.find("fullscreen ended"), std::string::npos) << screen;
  // "count 2" is absent after the exit, so the view's content did not stay behind on the normal
  // screen.
  EXPECT_EQ(screen.find("count 2"), std::string::npos) << screen;
}

// Mouse reporting is on while the view runs, and off after it however it ends.
TEST(TmuxTest, MouseReportsWhileTheViewRunsOnly) {
  // Standard mouse reporting and the SGR encoding; "1 1" when both are on.
  const std::string kFlags = "#{mouse_standard_flag} #{mouse_sgr_flag}";
  struct Case {
    std::string name;
    // An empty string selects the SIGTERM path below instead of typing.
    std::string keys;  // typed to end the view; none: SIGTERM
    std::string end;   // what the screen shows then
  };
  const Case cases[] = {
      {"quit", "q", "mouse ended\nexit=0"},
      {"failure", "f", "error: failed on purpose\nexit=1"},
      {"signal", "", "exit=143"},
  };
  for (const Case& c : cases) {
    DemoPane pane({"mouse"});
    Tmux& tmux = pane.tmux();
    ASSERT_TRUE(tmux.WaitFor("mouse: none")) << c.name << "\n" << tmux.Capture();
    EXPECT_EQ(tmux.Display(kFlags), "1 1") << c.name;
    // A cell beyond the reach of the older encoding, then the wheel.
    tmux.SendText("\x1b[<0;250;3M");
    EXPECT_TRUE(tmux.WaitFor("mouse: press button 1 at 249,2")) << c.name << "\n" << tmux.Capture();
    // Code 65 is 64 plus 1, a wheel event, which the demo shows as button 5. Column 5, row 6
    // become 4,5.
    tmux.SendText("\x1b[<65;5;6M");
    EXPECT_TRUE(tmux.WaitFor("mouse: wheel button 5 at 4,5")) << c.name << "\n" << tmux.Capture();
    if (c.keys.empty()) {
      const pid_t pid = pane.DemoPid();
      ASSERT_GT(pid, 0);
      ASSERT_EQ(kill(pid, SIGTERM), 0);
    } else {
      tmux.SendText(c.keys);
    }
    pane.ExpectRestored(c.name);
    // Both mouse flags must be back to 0 after each of the three endings.
    EXPECT_EQ(tmux.Display(kFlags), "0 0") << c.name;
    EXPECT_NE(tmux.Capture().find(c.end), std::string::npos) << c.name << "\n" << tmux.Capture();
  }
}

TEST(TmuxTest, StylesColouredOnTerminalUnlessNoColor) {
  {
    DemoPane pane({"styles"}, "COLORTERM=truecolor");
    // Waits for END-OF-DEMO directly instead of calling ExpectRestored, so no stty comparison is
    // made in this test.
    ASSERT_TRUE(pane.tmux().WaitFor("END-OF-DEMO"));
    const std::string screen = pane.tmux().Capture(true);
    // "\x1b[" opens a control sequence, so at least one must appear in the coloured output.
    EXPECT_NE(screen.find("\x1b["), std::string::npos) << screen;
    EXPECT_NE(pane.tmux().Capture().find("│ Done │"), std::string::npos);
  }
  {
    DemoPane pane({"styles"}, "NO_COLOR=1");
    ASSERT_TRUE(pane.tmux().WaitFor("END-OF-DEMO"));
    const std::string screen = pane.tmux().Capture(true);
    // With NO_COLOR set, no control sequence may appear at all, while the box drawing still does.
    EXPECT_EQ(screen.find("\x1b["), std::string::npos) << screen;
    EXPECT_NE(screen.find("╭──────╮"), std::string::npos) << screen;
    // The newlines on both sides require "Careful" on a line of its own, after a single space and
    // with no styling around it.
    EXPECT_NE(screen.find("\n Careful\n"), std::string::npos) << screen;
  }
}

TEST(TmuxTest, ProgressBarsEndFull) {
  DemoPane pane({"progress"});
  // No keys are sent, because the progress demo runs to its end by itself.
  pane.ExpectRestored("progress");
  const std::string screen = pane.tmux().Capture();
  // The spaces pad "api" so that it ends in the same column as "worker-service", and both bars
  // must be full at 4/4.
  EXPECT_NE(screen.find("           api ████████████████████ 4/4"), std::string::npos) << screen;
  EXPECT_NE(screen.find("worker-service ████████████████████ 4/4"), std::string::npos) << screen;
}

TEST(TmuxTest, GroupForms) {
  // The name "ab" is shorter than the field's minimum of 3 and the path is empty, so the case
  // below runs into both refusals before it can submit.
  const std::vector<std::string> rule = {"rule", "ab", "post", "", "200/m", "header:X-Api-Key",
                                         "recv"};
  const PromptCase cases[] = {
      {"the current counts are placeholders, not answers",
       {"scale", "2", "1"},
       {{{"Scaling Version", "┃ Web", "┃ Desired count", "┃ > 2", "  > 1", "enter next"}, {}, "5"},
        {{"┃ > 5"}, {"Enter"}, ""},
        {{"┃ Worker", "enter submit"}, {"Enter"}, ""}},
       {"Web 5", "answer: 5,\n"},
       0},
      {"tab and shift+tab move between the fields",
       {"scale", "2", "1"},
       {{{"┃ Web"}, {"Tab"}, ""},
        {{"┃ Worker"}, {}, "7"},
        {{"┃ > 7"}, {"BTab"}, ""},
        {{"┃ Web"}, {}, "3"},
        {{"┃ > 3", "  > 7"}, {"Tab", "Enter"}, ""}},
       {"Web 3", "Worker 7", "answer: 3,7"},
       0},
      {"ctrl+c aborts the group",
       {"scale", "2", "1"},
       {{{"Scaling Version"}, {"Tab"}, ""}, {{"┃ Worker"}, {"C-c"}, ""}},
       {"error: user aborted"},
       1},
      {"each refusal shows under its field and keeps the focus there",
       rule,
       {{{"┃ Technical name", "┃ > ab"}, {"Enter"}, ""},
        {{"┃ × input must be at least 3 characters long"}, {}, "c"},
        {{"┃ > abc"}, {"Enter"}, ""},
        {{"┃ HTTP method", "┃ > GET"}, {"Down", "Enter"}, ""},
        {{"┃ HTTP path"}, {"Enter"}, ""},
        {{"┃ × input must be at least 1 characters long"}, {}, "/api/_action/send"},
        {{"┃ > /api/_action/send"}, {"Enter"}, ""},
        {{"┃ Limit <count>/<duration>"}, {"Enter"}, ""},
        {{"┃ Request Identifiers"}, {"Enter"}, ""},
        {{"┃ × at least one identifier is required"}, {"Space", "Enter"}, ""},
        {{"┃ Stage", "┃ > recv", "enter submit"}, {"Enter"}, ""}},
       {"Technical name abc", "HTTP method POST",
        "Request Identifiers Limits per request host/domain", "Stage recv",
        "answer: abc,POST,/api/_action/send,200/m,recv,host"},
       0},
  };
  for (const PromptCase& c : cases) ExpectSession(c);
}

TEST(TmuxTest, TallFormScrollsToTheFieldUnderFocus) {
  // 16 rows are too few for all six fields, so the last field, Stage, starts off screen.
  DemoPane pane({"rule", "mail_limit", "POST", "/api/_action/send", "200/m", "host", "fetch"}, "",
                80, 16);
  Tmux& tmux = pane.tmux();
  ASSERT_TRUE(tmux.WaitFor("┃ Technical name")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("Stage"), std::string::npos) << tmux.Capture();
  // Five Tabs move the focus from the first field to the sixth.
  tmux.SendKeys({"Tab", "Tab", "Tab", "Tab", "Tab"});
  ASSERT_TRUE(tmux.WaitFor("┃ > fetch")) << tmux.Capture();
  const std::string screen = tmux.Capture();
  // Once the form has scrolled to the focused field, the first field's title is off the top of the
  // screen.
  EXPECT_EQ(screen.find("Technical name"), std::string::npos) << screen;
  EXPECT_NE(screen.find("enter submit"), std::string::npos) << screen;
  tmux.SendKeys({"Enter"});
  pane.ExpectRestored("tall form");
  EXPECT_NE(tmux.Capture().find("answer: mail_limit,POST,/api/_action/send,200/m,fetch,host"),
            std::string::npos)
      << tmux.Capture();
}

// The braille frame on the screen before `title`; empty when none shows.
std::string FrameBefore(Tmux& tmux, const std::string& title) {
  const std::string screen = tmux.Capture();
  // The spinner's eight frames. Each literal is made a std::string so that it can be joined with "
  // " and the title; the first one found is returned.
  for (const std::string frame : {"⣾", "⣽", "⣻", "⢿", "⡿", "⣟", "⣯", "⣷"}) {
    if (screen.find(frame + " " + title) != std::string::npos) return frame;
  }
  return "";
}

// The action of the spinner demo returns once the file `release` appears.
std::string ReleasedBy(const ScratchDir& scratch) {
  // The path is quoted, since the scratch directory may hold characters that are special to the
  // shell.
  return "TERMDEMO_RELEASE=" + ShellQuote((scratch / "release").string());
}

TEST(TmuxTest, SpinnerAnimatesUntilTheActionReturns) {
  const struct {
    std::string mode;
    std::string answer;
    int exit_code;
  } cases[] = {{"result", "answer: created", 0}, {"fail", "error: boom", 1}};
  const std::string title = "Creating rate limit rule...";
  for (const auto& c : cases) {
    ScratchDir scratch;
    // Each case has its own scratch directory, so one case's release file is never seen by the
    // next.
    DemoPane pane({"spinner", title, c.mode}, ReleasedBy(scratch));
    Tmux& tmux = pane.tmux();
    ASSERT_TRUE(tmux.WaitFor(title)) << c.mode << "\n" << tmux.Capture();
    const std::string first = FrameBefore(tmux, title);
    EXPECT_FALSE(first.empty()) << c.mode << "\n" << tmux.Capture();
    // cursor_flag 0 means the cursor is hidden while the spinner draws.
    EXPECT_EQ(tmux.Display("#{cursor_flag}"), "0") << c.mode;
    // Another frame shows up while the action still waits.
    bool moved = false;
    // Up to 600 checks, 50 ms apart (about 30 s), for a frame that differs from the first.
    for (int i = 0; i < 600 && !moved; ++i) {
      const std::string now = FrameBefore(tmux, title);
      moved = !now.empty() && now != first;
      if (!moved) usleep(50000);
    }
    EXPECT_TRUE(moved) << c.mode << "\n" << tmux.Capture();
    // Creating the file lets the waiting action return, which ends the spinner.
    WriteFile(scratch / "release", "");
    pane.ExpectRestored(c.mode);
    const std::string screen = tmux.Capture();
    EXPECT_NE(screen.find(c.answer + "\nexit=" + std::to_string(c.exit_code)), std::string::npos)
        << c.mode << "\n"
        << screen;
    // The spinner must have cleared its line, so the title is gone from the screen.
    EXPECT_EQ(screen.find(title), std::string::npos) << c.mode << "\n" << screen;
  }
}

TEST(TmuxTest, CtrlCEndsTheSpinnerOnceTheActionReturned) {
  ScratchDir scratch;
  const std::string title = "Replacing rate limit rule...";
  DemoPane pane({"spinner", title, "result"}, ReleasedBy(scratch));
  ASSERT_TRUE(pane.tmux().WaitFor(title)) << pane.tmux().Capture();
  // The release file is never created, so only the interrupt ends the wait. The action then prints
  // "action: interrupted" before the abort error.
  pane.tmux().SendKeys({"C-c"});
  pane.ExpectRestored("ctrl+c");
  const std::string screen = pane.tmux().Capture();
  EXPECT_NE(screen.find("action: interrupted\nerror: user aborted\nexit=1"), std::string::npos)
      << screen;
  EXPECT_EQ(screen.find(title), std::string::npos) << screen;
}

TEST(TmuxTest, SpinnerDrawsNothingWhereStandardErrorIsNoTerminal) {
  ScratchDir scratch;
  // A redirection may stand before the assignments of a command: standard error goes to a
  // file while standard input stays the terminal.
  DemoPane pane({"spinner", "Fetching outpost targets...", "result"},
                "2>" + ShellQuote((scratch / "stderr").string()));
  // No TERMDEMO_RELEASE is set here, so the action returns at once without any key or file.
  pane.ExpectRestored("standard error redirected");
  EXPECT_NE(pane.tmux().Capture().find("answer: created\nexit=0"), std::string::npos)
      << pane.tmux().Capture();
  // Nothing at all may reach standard error, not even a clearing sequence.
  EXPECT_EQ(ReadFile(scratch / "stderr"), "");
}

}  // namespace
}  // namespace orvo::testing
