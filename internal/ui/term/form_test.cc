/*
 * Runs whole Forms and bare Programs on a pseudo-terminal, typing keys from the test thread while
 * Run blocks on another thread. The tests check the outcome, the answers, the bytes written, and
 * that the terminal's modes come back unchanged. Table tests cover confirm, single choice,
 * multiple choice and text input, plus a group answered field by field. The Program tests cover
 * Send and Call from other threads, refusal once no loop runs, the alternate screen, a model that
 * throws, and commands whose results return as messages.
 */
#include "internal/ui/term/form.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "internal/ui/term/confirm_field.h"
#include "internal/ui/term/errors.h"
#include "internal/ui/term/input_field.h"
#include "internal/ui/term/multi_select_field.h"
#include "internal/ui/term/program.h"
#include "internal/ui/term/select_field.h"
#include "testing/pty/test_pty.h"

namespace orvo::ui::term {
namespace {

using testing_support::TestPty;

// One step of a session: wait until the screen shows `expect`, then type `keys`.
struct Step {
  std::string expect;
  std::string keys;
};

// kFailed also stays as the outcome when Run throws anything other than UserAborted.
enum class Outcome { kAnswered, kAborted, kFailed };

struct Result {
  Outcome outcome = Outcome::kFailed;
  std::string error;
  std::string output;
};

// Runs `form` on a pseudo-terminal through `steps`, and checks that the terminal's settings
// are what they were before.
Result RunOnPty(Form& form, const std::vector<Step>& steps) {
  // The termios taken here, before Run, is compared with the one taken after Run. This proves the
  // modes are restored whether the form was answered, aborted or failed.
  TestPty pty;
  termios before{};
  tcgetattr(pty.terminal(), &before);
  Result result;
  std::atomic<bool> ended = false;
  // Run blocks until the form ends, so it runs on its own thread while this thread types. Only the
  // runner writes `result`, and it is read only after join.
  std::thread runner([&] {
    try {
      FormOptions options;
      options.input_fd = options.output_fd = pty.terminal();
      form.Run(options);
      result.outcome = Outcome::kAnswered;
    } catch (const UserAborted& error) {
      result.outcome = Outcome::kAborted;
      result.error = error.what();
    } catch (const std::exception& error) {
      result.error = error.what();
    }
    // `ended` is atomic because this thread polls it while the runner sets it.
    ended = true;
  });
  // Each step's keys are typed only once its text has been seen, so they cannot arrive before the
  // field that handles them is drawn. If the text never shows, the step fails but its keys are
  // still typed.
  for (const Step& step : steps) {
    EXPECT_TRUE(pty.WaitFor(step.expect)) << "never shown: " << step.expect << "\n" << pty.Output();
    pty.Type(step.keys);
  }
  // A form still open after its last step is a failure; Ctrl+C ends it rather than hanging.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) {
    ADD_FAILURE() << "the form did not end:\n" << pty.Output();
    pty.Type("\x03");
  }
  // join waits for the runner however it ended, so `result` is complete from here on.
  runner.join();
  result.output = pty.WrittenOutput();
  termios after{};
  tcgetattr(pty.terminal(), &after);
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(before.c_iflag, after.c_iflag);
  EXPECT_EQ(before.c_oflag, after.c_oflag);
  return result;
}

// Returns the refusal for an empty value, and an empty string, which means accepted, for anything
// else. Sessions below wait for this refusal text to appear on screen.
std::string NotEmpty(const std::string& value) {
  return value.empty() ? "input cannot be empty" : "";
}

struct ConfirmCase {
  std::string name;
  bool initial;
  std::string keys;
  Outcome outcome;
  bool value;
};

// `initial` is the field's starting answer. "\x1b[D" decodes as Left (CSI D), which flips a false
// start to yes before Enter. In the aborted case the value must stay as it started.
TEST(FormTest, ConfirmTable) {
  const ConfirmCase cases[] = {
      {"y answers yes", false, "y", Outcome::kAnswered, true},
      {"n answers no", true, "n", Outcome::kAnswered, false},
      {"enter keeps the start", true, "\r", Outcome::kAnswered, true},
      {"left toggles", false, "\x1b[D\r", Outcome::kAnswered, true},
      {"ctrl+c aborts", true, "\x03", Outcome::kAborted, true},
  };
  for (const ConfirmCase& c : cases) {
    auto field = std::make_shared<ConfirmField>("Delete it?", "Yes!", "No.", c.initial);
    Form form(field);
    const Result result = RunOnPty(form, {{"Delete it?", c.keys}});
    EXPECT_EQ(result.outcome, c.outcome) << c.name << ": " << result.error;
    EXPECT_EQ(field->value(), c.value) << c.name;
    if (c.outcome == Outcome::kAborted) {
      EXPECT_EQ(result.error, "user aborted");
    }
  }
}

TEST(FormTest, ConfirmLeavesTitleAndAnswer) {
  auto field = std::make_shared<ConfirmField>("Proceed?", "Yes!", "No.", false);
  Form form(field);
  const Result result = RunOnPty(form, {{"Proceed?", "y"}});
  EXPECT_NE(result.output.find("Yes!"), std::string::npos);
  EXPECT_NE(result.output.find("\x1b[?25h"), std::string::npos);  // cursor shown again
}

struct SelectCase {
  std::string name;
  std::vector<std::string> options;
  std::string initial;
  std::vector<Step> steps;
  Outcome outcome;
  std::string value;
};

// "\x1b[B" is Down, "\x1b[F" End and "\x1b[A" Up, so "end then up" lands on b, and "jjk" goes a,
// b, c, b. With no options, NotEmpty refuses Enter, so the session waits for the refusal and then
// aborts. With an empty first option, the refusal is followed by j, which moves to "x".
TEST(FormTest, SelectTable) {
  const SelectCase cases[] = {
      {"moves down", {"a", "b", "c"}, "", {{"a", "\x1b[B\x1b[B\r"}}, Outcome::kAnswered, "c"},
      {"starts at the given value", {"a", "b", "c"}, "b", {{"c", "\r"}}, Outcome::kAnswered, "b"},
      {"j and k", {"a", "b", "c"}, "", {{"c", "jjk\r"}}, Outcome::kAnswered, "b"},
      {"end then up", {"a", "b", "c"}, "", {{"c", "\x1b[F\x1b[A\r"}}, Outcome::kAnswered, "b"},
      {"empty list refuses enter",
       {},
       "",
       {{"no options", "\r"}, {"input cannot be empty", "\x03"}},
       Outcome::kAborted,
       ""},
      {"empty option refused",
       {"", "x"},
       "",
       {{"x", "\r"}, {"input cannot be empty", "j\r"}},
       Outcome::kAnswered,
       "x"},
  };
  for (const SelectCase& c : cases) {
    auto field = std::make_shared<SelectField>("Pick one", OptionsOf(c.options), c.initial);
    field->SetValidate(NotEmpty);
    Form form(field);
    const Result result = RunOnPty(form, c.steps);
    EXPECT_EQ(result.outcome, c.outcome) << c.name << ": " << result.error;
    // An aborted selection leaves no answer to check.
    if (c.outcome == Outcome::kAnswered) {
      EXPECT_EQ(field->value(), c.value) << c.name;
    }
  }
}

// One label holds an escape sequence ended by a bell, the other a newline. Both must be written
// with their control bytes shown as printable escapes. Enter picks the first option, whose value
// is s1.
TEST(FormTest, ChoicesShowThePlatformsControlCharactersEscaped) {
  auto field = std::make_shared<SelectField>(
      "Pick", std::vector<Option>{{"shop\x1b]0;owned\x07", "s1"}, {"two\nlines", "s2"}}, "");
  Form form(field);
  const Result result = RunOnPty(form, {{"two\\nlines", "\r"}});
  EXPECT_EQ(result.outcome, Outcome::kAnswered) << result.error;
  EXPECT_NE(result.output.find("shop\\x1b]0;owned\\a"), std::string::npos) << result.output;
  EXPECT_EQ(field->value(), "s1");

  auto several = std::make_shared<MultiSelectField>(
      "Pick", std::vector<Option>{{"tag\xc2\x9b", "t1"}}, std::vector<std::string>{});
  Form multi(several);
  EXPECT_EQ(RunOnPty(multi, {{"tag\\u009b", " \r"}}).outcome, Outcome::kAnswered);
  EXPECT_EQ(several->values(), std::vector<std::string>{"t1"});
}

TEST(FormTest, SelectScrollsLongLists) {
  std::vector<std::string> options;
  for (int i = 1; i <= 30; ++i) options.push_back("option-" + std::to_string(i));
  auto field = std::make_shared<SelectField>("Pick", OptionsOf(options), "");
  Form form(field);
  // Each "\x1b[6~" is PageDown (CSI 6 ~). Two of them move the cursor from 1 to 21 of 30, so one
  // page is ten options here.
  const Result result = RunOnPty(form, {{"(1/30)", "\x1b[6~\x1b[6~"}, {"(21/30)", "\r"}});
  EXPECT_EQ(field->value(), "option-21");
}

struct MultiCase {
  std::string name;
  std::vector<std::string> chosen;
  std::string keys;
  std::vector<std::string> values;
};

TEST(FormTest, MultiSelectTable) {
  const std::vector<std::string> options = {"web", "worker", "cron"};
  // Space or x toggles the option under the cursor and j moves down, so " jjx" ticks web and then
  // cron. "\x01" is Ctrl+A, which ticks all, or unticks all when all are already ticked. A
  // preselected value that matches no option is dropped.
  const MultiCase cases[] = {
      {"none", {}, "\r", {}},
      {"toggle first and third", {}, " jjx\r", {"web", "cron"}},
      {"preselected stay", {"cron", "unknown"}, "\r", {"cron"}},
      {"untick preselected", {"web"}, " \r", {}},
      {"all", {"web"}, "\x01\r", {"web", "worker", "cron"}},
      {"all off when all on", {"web", "worker", "cron"}, "\x01\r", {}},
  };
  for (const MultiCase& c : cases) {
    auto field = std::make_shared<MultiSelectField>("Targets", OptionsOf(options), c.chosen);
    Form form(field);
    const Result result = RunOnPty(form, {{"cron", c.keys}});
    EXPECT_EQ(result.outcome, Outcome::kAnswered) << c.name << ": " << result.error;
    EXPECT_EQ(field->values(), c.values) << c.name;
  }
}

struct InputCase {
  std::string name;
  std::string initial;
  std::vector<Step> steps;
  Outcome outcome;
  std::string value;
};

TEST(FormTest, InputTable) {
  // "\x7f" is Backspace, so "pre" becomes "prx". The paste arrives between the bracketed-paste
  // markers and lands as one text. An abort leaves the prefilled value in place.
  const InputCase cases[] = {
      {"typed", "", {{"Name", "abc\r"}}, Outcome::kAnswered, "abc"},
      {"prefilled and edited", "pre", {{"pre", "\x7fx\r"}}, Outcome::kAnswered, "prx"},
      {"wide text", "", {{"Name", "漢字\r"}}, Outcome::kAnswered, "漢字"},
      {"pasted",
       "",
       {{"Name", "\x1b[200~pasted text\x1b[201~\r"}},
       Outcome::kAnswered,
       "pasted text"},
      {"empty refused, then typed",
       "",
       {{"Name", "\r"}, {"input cannot be empty", "ok\r"}},
       Outcome::kAnswered,
       "ok"},
      {"aborted", "x", {{"Name", "\x03"}}, Outcome::kAborted, "x"},
  };
  for (const InputCase& c : cases) {
    auto field = std::make_shared<InputField>("Name", "", c.initial);
    field->SetValidate(NotEmpty);
    Form form(field);
    const Result result = RunOnPty(form, c.steps);
    EXPECT_EQ(result.outcome, c.outcome) << c.name << ": " << result.error;
    EXPECT_EQ(field->value(), c.value) << c.name;
  }
}

TEST(FormTest, GroupOfFieldsAnsweredInTurn) {
  auto web = std::make_shared<InputField>("Web", "Desired count", "", "2");
  auto worker = std::make_shared<InputField>("Worker", "Desired count", "", "1");
  Form form({Group{"Scaling Version", "", {web, worker}}});
  // Web gets "5", Shift+Tab (CSI Z) returns to it, "7" is appended to give "57", and Tab submits
  // like Enter. "9" then answers Worker. Waiting on each help text proves which field holds the
  // focus.
  const Result result = RunOnPty(form, {{"Scaling Version", "5\r"},
                                        {"shift+tab back", "\x1b[Z"},
                                        {"enter next", "7\t"},
                                        {"enter submit", "9\r"}});
  EXPECT_EQ(result.outcome, Outcome::kAnswered) << result.error;
  EXPECT_EQ(web->value(), "57");
  EXPECT_EQ(worker->value(), "9");
}

TEST(FormTest, FailsAtOnceWithoutTerminal) {
  // /dev/null is not a terminal, so Run must throw at once, and the message names the descriptor.
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(null_fd, 0);
  auto field = std::make_shared<ConfirmField>("Sure?", "Yes!", "No.", false);
  Form form(field);
  try {
    FormOptions options;
    options.input_fd = null_fd;
    form.Run(options);
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()),
              "descriptor " + std::to_string(null_fd) +
                  " is not a terminal (give the value by its flag; see --help)");
  }
  close(null_fd);
}

// A model that counts what background work sends it.
class CounterModel : public Model {
 public:
  int count = 0;
  int width = 0;
  // Integers sent from other threads arrive as int messages and are summed, a window-size message
  // records the width, and "q" quits.
  Cmd Update(const Msg& msg) override {
    if (const auto* size = std::any_cast<WindowSizeMsg>(&msg)) width = size->width;
    if (std::any_cast<int>(&msg) != nullptr) count += std::any_cast<int>(msg);
    if (const auto* key = std::any_cast<Key>(&msg); key != nullptr && key->Name() == "q") {
      return Quit();
    }
    return {};
  }
  std::string View() const override { return "count " + std::to_string(count); }
};

TEST(ProgramTest, StepsAfterARunThatCouldNotStartAreDropped) {
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(null_fd, 0);
  CounterModel model;
  // Both descriptors are /dev/null, so Run fails and this Program never gets a loop.
  Program program({.input_fd = null_fd, .output_fd = null_fd});
  EXPECT_THROW(program.Run(model), Error);
  // Without a loop to run it, the step must come back unrun rather than wait forever.
  EXPECT_FALSE(program.Call([] { ADD_FAILURE() << "ran"; }));
  // Send, like Call, returns false when no loop takes the message.
  EXPECT_FALSE(program.Send(1));
  close(null_fd);
}

TEST(ProgramTest, BackgroundWorkSendsAndCalls) {
  TestPty pty(60, 10);
  CounterModel model;
  Program program({.input_fd = pty.terminal(), .output_fd = pty.terminal()});
  // Run blocks until "q" is typed, so it runs on its own thread.
  std::thread loop([&] { program.Run(model); });
  ASSERT_TRUE(pty.WaitFor("count 0"));
  // All five Send(1) calls from another thread must reach Update, which gives "count 5".
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i) program.Send(1);
  });
  worker.join();
  ASSERT_TRUE(pty.WaitFor("count 5"));
  int seen = -1;
  // Call runs the closure on the loop, so reading model.count there is ordered with Update, and
  // Call returns true once the closure has run.
  EXPECT_TRUE(program.Call([&] { seen = model.count; }));
  EXPECT_EQ(seen, 5);
  pty.Type("q");
  loop.join();
  // The pty was made 60 cells wide, and the model can only have learned that from a window-size
  // message.
  EXPECT_EQ(model.width, 60);
  // Once Run has returned, both Call and Send refuse.
  EXPECT_FALSE(program.Call([] {}));
  EXPECT_FALSE(program.Send(1));
}

TEST(ProgramTest, AltScreenEnteredAndLeft) {
  TestPty pty;
  CounterModel model;
  Program program({.input_fd = pty.terminal(), .output_fd = pty.terminal(), .alt_screen = true});
  std::thread loop([&] { program.Run(model); });
  ASSERT_TRUE(pty.WaitFor("count 0"));
  // Quit from outside the loop ends Run, and the output must enter the alternate screen before it
  // leaves it.
  program.Quit();
  loop.join();
  ASSERT_TRUE(pty.WaitFor("\x1b[?1049l"));
  const std::string out = pty.Output();
  const size_t enter = out.find("\x1b[?1049h");
  const size_t leave = out.find("\x1b[?1049l");
  ASSERT_NE(enter, std::string::npos);
  ASSERT_NE(leave, std::string::npos);
  EXPECT_LT(enter, leave);
}

class ThrowingModel : public Model {
 public:
  Cmd Update(const Msg& msg) override {
    // Any key makes Update throw, so Run must restore the terminal and pass the same error on.
    if (std::any_cast<Key>(&msg) != nullptr) throw Error("model failed");
    return {};
  }
  std::string View() const override { return "ready"; }
};

TEST(ProgramTest, ModelErrorRestoresTerminal) {
  TestPty pty;
  termios before{};
  tcgetattr(pty.terminal(), &before);
  ThrowingModel model;
  Program program({.input_fd = pty.terminal(), .output_fd = pty.terminal()});
  std::string error;
  std::thread loop([&] {
    try {
      program.Run(model);
    } catch (const Error& e) {
      error = e.what();
    }
  });
  ASSERT_TRUE(pty.WaitFor("ready"));
  pty.Type("x");
  loop.join();
  EXPECT_EQ(error, "model failed");
  termios after{};
  tcgetattr(pty.terminal(), &after);
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(before.c_iflag, after.c_iflag);
}

TEST(ProgramTest, CommandResultsComeBackAsMessages) {
  class TickModel : public Model {
   public:
    Cmd Init() override {
      // Init batches a 1 ms tick, an empty Cmd and a command that returns at once. The empty Cmd
      // yields no message, and the other two results come back through Update.
      return Batch({Tick(std::chrono::milliseconds(1), [] { return Msg(std::string("tick")); }),
                    Cmd(), [] { return Msg(std::string("now")); }});
    }
    Cmd Update(const Msg& msg) override {
      if (const auto* text = std::any_cast<std::string>(&msg)) {
        seen += *text + ";";
        // Nine characters are reached once both "tick;" (5) and "now;" (4) have arrived, in either
        // order, so Quit follows the second of them.
        if (seen.size() >= 9) return Quit();
      }
      return {};
    }
    std::string View() const override { return seen; }
    std::string seen;
  };
  TestPty pty;
  TickModel model;
  Program program({.input_fd = pty.terminal(), .output_fd = pty.terminal()});
  // Run is called on this thread because the model quits by itself.
  program.Run(model);
  EXPECT_NE(model.seen.find("tick;"), std::string::npos);
  EXPECT_NE(model.seen.find("now;"), std::string::npos);
}

}  // namespace
}  // namespace orvo::ui::term
