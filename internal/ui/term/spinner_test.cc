/*
 * Tests the spinner in two layers: SpinnerModel alone, by feeding it the commands it returns and
 * checking frames and ending messages, and Spin end to end, with a ScopedProbe deciding which
 * descriptors count as terminals. Off-terminal runs write to a pipe to show nothing reaches the
 * output, and the failure test calls /dev/null a terminal so the program fails while the action is
 * blocked.
 */
#include "internal/ui/term/spinner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "internal/ui/term/errors.h"
#include "internal/ui/term/probe.h"

namespace orvo::ui::term {
namespace {

constexpr std::chrono::milliseconds kNoDelay{0};

bool Quits(const Cmd& cmd) {
  if (!cmd) return false;
  // Running the command yields its message; a quit command yields a QuitMsg.
  const Msg msg = cmd();
  return std::any_cast<QuitMsg>(&msg) != nullptr;
}

// The one key the terminal sends as `bytes`.
Key KeyOf(std::string_view bytes) {
  KeyDecoder decoder;
  std::vector<Key> keys = decoder.Feed(bytes);
  // Flushing collects keys the decoder still holds once the bytes end, so a lone "\x1b" also
  // yields its key.
  for (Key& key : decoder.Flush()) keys.push_back(std::move(key));
  EXPECT_EQ(keys.size(), 1u) << bytes;
  return keys.empty() ? Key() : keys.front();
}

// Feeds the model `ticks` ticks, each made by the command the previous update returned.
void Advance(SpinnerModel& model, Cmd next, int ticks) {
  for (int i = 0; i < ticks; ++i) {
    ASSERT_TRUE(next) << "no tick after " << i;
    // Each update's command becomes the next tick, the way a running program would carry it on.
    next = model.Update(next());
  }
}

TEST(SpinnerModelTest, FramesAdvanceAtEveryTickAndWrapAround) {
  const struct {
    int ticks;
    std::string view;
  } cases[] = {
      {0, "⣾ Fetching..."}, {1, "⣽ Fetching..."}, {7, "⣷ Fetching..."},
      {8, "⣾ Fetching..."}, {9, "⣽ Fetching..."},
  };
  for (const auto& c : cases) {
    SpinnerModel model("Fetching...", FormTheme().accent, ColorProfile::kNone, kNoDelay);
    Advance(model, model.Init(), c.ticks);
    EXPECT_EQ(model.View(), c.view) << c.ticks << " ticks";
  }
}

TEST(SpinnerModelTest, FrameIsStyledOnColourTerminals) {
  SpinnerModel model("Working", Style().Bold(), ColorProfile::kTrueColor, kNoDelay);
  EXPECT_EQ(model.View(), "\x1b[1m⣾\x1b[0m Working");
}

TEST(SpinnerModelTest, EndingMessages) {
  const struct {
    std::string name;
    Msg msg;
    bool ends;
    bool interrupted;
  } cases[] = {
      {"ctrl+c interrupts", KeyOf("\x03"), true, true},
      {"the action's end", SpinnerDoneMsg{}, true, false},
      {"other keys do nothing", KeyOf("q"), false, false},
      {"esc does nothing", KeyOf("\x1b"), false, false},
      {"a resize does nothing", WindowSizeMsg{80, 24}, false, false},
  };
  for (const auto& c : cases) {
    SpinnerModel model("Working", Style(), ColorProfile::kNone, kNoDelay);
    const Cmd tick = model.Init();
    // Ending messages must return a quit command and leave an empty view; the others keep the
    // spinner running and drawn.
    EXPECT_EQ(Quits(model.Update(c.msg)), c.ends) << c.name;
    EXPECT_EQ(model.interrupted(), c.interrupted) << c.name;
    EXPECT_EQ(model.View().empty(), c.ends) << c.name;
    // An ended spinner lets its last tick go without asking for another.
    if (c.ends) {
      // The tick taken from Init before the end arrives afterwards and must get no further
      // command.
      EXPECT_FALSE(model.Update(tick())) << c.name;
    }
  }
}

// The probe of a process without a terminal.
Probe NoTerminal() {
  Probe probe;
  probe.is_terminal = [](int) { return false; };
  return probe;
}

// A pipe standing in for the output; what reached it is read once the writer is closed.
class OutputPipe {
 public:
  OutputPipe() { EXPECT_EQ(pipe2(fds_, O_CLOEXEC), 0); }
  ~OutputPipe() {
    for (int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }
  int writer() const { return fds_[1]; }
  std::string Drain() {
    // Closing the writer lets read reach end of file instead of blocking; setting it to -1 keeps
    // the destructor from closing it again.
    close(fds_[1]);
    fds_[1] = -1;
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = read(fds_[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    return out;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST(SpinTest, OffTerminalRunsTheActionAndDrawsNothing) {
  // With no terminal, Spin runs the actions on this thread and must write nothing to the pipe.
  ScopedProbe probe(NoTerminal());
  OutputPipe output;
  SpinnerOptions options;
  options.output_fd = output.writer();
  EXPECT_EQ(Spin(
                "Counting...", [] { return 42; }, options),
            42);
  bool ran = false;
  Spin(
      "Running...", [&] { ran = true; }, options);
  EXPECT_TRUE(ran);
  EXPECT_EQ(output.Drain(), "");
}

TEST(SpinTest, ActionErrorsPassUnchanged) {
  ScopedProbe probe(NoTerminal());
  class Distinct : public Error {
   public:
    Distinct() : Error("failed to fetch outpost targets: boom") {}
  };
  // A derived error type must come through as itself, so EXPECT_THROW can match Distinct.
  EXPECT_THROW(Spin("Fetching...", []() -> int { throw Distinct(); }), Distinct);
  try {
    // The message must stay "boom", with nothing added to it by Spin.
    Spin("Fetching...", [] { throw Error("boom"); });
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "boom");
  }
}

// The spinner's own failure (here: the probe calls /dev/null a terminal, which the terminal
// guard finds out) interrupts the action and waits for it before the failure is thrown.
TEST(SpinTest, OwnFailureInterruptsAndWaitsForTheAction) {
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(null_fd, 0);
  Probe terminal;
  terminal.is_terminal = [](int) { return true; };
  ScopedProbe probe(terminal);
  std::mutex mutex;
  std::condition_variable changed;
  bool interrupted = false;
  bool action_returned = false;
  SpinnerOptions options;
  options.input_fd = options.output_fd = null_fd;
  options.interrupt = [&] {
    std::lock_guard lock(mutex);
    interrupted = true;
    changed.notify_all();
  };
  try {
    Spin(
        "Waiting...",
        [&] {
          std::unique_lock lock(mutex);
          // The action blocks until the interrupt hook runs, so the test would hang unless Spin
          // calls the hook after its own failure.
          changed.wait(lock, [&] { return interrupted; });
          action_returned = true;
        },
        options);
    ADD_FAILURE() << "no error";
  } catch (const UserAborted&) {
    // An abort would mean Ctrl+C was seen; the expected error is the terminal check failing on
    // /dev/null.
    ADD_FAILURE() << "not the spinner's own error";
  } catch (const Error& error) {
    EXPECT_TRUE(std::string(error.what())
                    .starts_with("descriptor " + std::to_string(null_fd) + " is not a terminal"))
        << error.what();
  }
  // Both flags set once Spin has thrown show that the hook ran and the action returned before the
  // error left Spin.
  EXPECT_TRUE(interrupted);
  EXPECT_TRUE(action_returned);
  close(null_fd);
}

}  // namespace
}  // namespace orvo::ui::term
