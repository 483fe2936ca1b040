// What becomes of running children when the tool is interrupted or exits. Each case runs in a
// death test's own process, which the interrupt or the exit ends.
#include "internal/process/live_children.h"

#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <latch>
#include <optional>
#include <stop_token>
#include <thread>

#include "internal/error.h"
#include "internal/process/interrupt_scope.h"
#include "internal/process/process.h"
#include "internal/process/spawn.h"
#include "testing/children/children.h"
#include "testing/process/files.h"

namespace orvo::process {
namespace {

using ::orvo::testing_support::AwaitLine;
using ::orvo::testing_support::AwaitProcess;
using ::orvo::testing_support::Ended;
using ::orvo::testing_support::ScratchDir;
using ::orvo::testing_support::WriteFile;

constexpr const char* kDirVariable = "ORVO_LIVE_CHILDREN_TEST_DIR";

class LiveChildrenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cases start threads: each death test runs in a freshly started copy of this binary,
    // which finds the test's directory through the environment it inherits.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (std::getenv(kDirVariable) == nullptr) {
      scratch_.emplace();
      setenv(kDirVariable, scratch_->path().c_str(), 1);
    }
    dir_ = std::getenv(kDirVariable);
  }
  void TearDown() override {
    if (scratch_) unsetenv(kDirVariable);
  }

  // A shell whose background sleep's pid lands in the file "pid", then runs `then`.
  Command Script(const std::string& then) const {
    return {.argv = {"/bin/sh", "-c", "sleep 1000 & echo $! > \"$1\"; " + then, "sh",
                     (dir_ / "pid").string()},
            .grace = std::chrono::milliseconds(200)};
  }

  // The sleep the case started has ended.
  bool LeftNothing() const {
    const std::string pid = AwaitLine(dir_ / "pid");
    return !pid.empty() && AwaitProcess(Ended, static_cast<pid_t>(std::stol(pid)));
  }

  std::optional<ScratchDir> scratch_;
  std::filesystem::path dir_;
};

class InterruptTest : public LiveChildrenTest, public ::testing::WithParamInterface<int> {};

TEST_P(InterruptTest, EndsTheChildrenThenTheTool) {
  // The script signals the tool ($PPID) itself, as Ctrl+C or a closing terminal would.
  const std::string kill = "kill -" + std::to_string(GetParam()) + " $PPID; wait";
  EXPECT_EXIT(process::Run(Script(kill)), ::testing::KilledBySignal(GetParam()), "");
  EXPECT_TRUE(LeftNothing());
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// A supervisor that signals the tool and then its group sends two TERMs at once. The second,
// caught while the scope lived, must not end the tool when it is read after the scope is gone.
TEST_F(LiveChildrenTest, InterruptCaughtInAScopeStaysWithIt) {
  EXPECT_EXIT(
      {
        std::latch stopping(1);
        std::latch go_on(1);
        std::optional<InterruptScope> scope(std::in_place);
        // Holds the first TERM's stop until the scope is gone, the second waiting behind it.
        std::stop_callback hold(scope->token(), [&] {
          stopping.count_down();
          go_on.wait();
        });
        raise(SIGTERM);
        raise(SIGTERM);
        stopping.wait();
        scope.reset();
        go_on.count_down();
        // Interrupts are taken in turn: this one ends the tool only if the second TERM did not.
        process::Run(Script("kill -HUP $PPID; wait"));
      },
      ::testing::KilledBySignal(SIGHUP), "");
}

TEST_F(LiveChildrenTest, IgnoredInterruptStaysIgnored) {
  EXPECT_EXIT(
      {
        std::signal(SIGHUP, SIG_IGN);
        Result result = process::Run(Script("kill -HUP $PPID; kill $!; exit 7"));
        std::exit(result.exit_code);
      },
      ::testing::ExitedWithCode(7), "");
}

TEST_F(LiveChildrenTest, ExitKillsChildrenStillRunningInOtherThreads) {
  EXPECT_EXIT(
      {
        // As in the tool: a command fails while a task runs a child, and main returns 1.
        try {
          std::thread([this] { process::Run(Script("wait")); }).detach();
          AwaitLine(dir_ / "pid");
          throw Error("the command failed");
        } catch (const Error&) {
          std::exit(1);
        }
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_TRUE(LeftNothing());
}

// Written by an exit handler registered after the tool's own, so it runs just before it.
int exit_began_fd = -1;
void SayExitBegan() {
  const char byte = 1;
  [[maybe_unused]] ssize_t ignored = write(exit_began_fd, &byte, 1);
}

TEST_F(LiveChildrenTest, ExitBetweenTheStartAndItsRecordStillKillsTheChild) {
  EXPECT_EXIT(
      {
        int began[2];
        ASSERT_EQ(pipe(began), 0);
        exit_began_fd = began[1];
        detail::LiveChild child;
        // The spawn returns only once another thread's exit is under way, which therefore
        // reaches the tool's exit hook before the pid is recorded.
        detail::Start(child, [&] {
          // Off the test's streams: a sleep left behind must not hold the runner's pipe open.
          const detail::Stream null{detail::Stream::Kind::kNull};
          const pid_t pid =
              detail::Spawn({.argv = {"sleep", "1000"}},
                            {.in = null, .out = null, .err = null, .own_group = true});
          WriteFile(dir_ / "pid", std::to_string(pid) + "\n");
          std::atexit(SayExitBegan);
          std::thread([] { std::exit(0); }).detach();
          char byte;
          [[maybe_unused]] ssize_t ignored = read(began[0], &byte, 1);
          return pid;
        });
        for (;;) pause();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(LeftNothing());
}

TEST_F(LiveChildrenTest, DetachedChildSurvivesTheTool) {
  EXPECT_EXIT(
      {
        process::Detach({.argv = {"/bin/sh", "-c", "echo $$ > \"$1\"; exec sleep 1000", "sh",
                                  (dir_ / "pid").string()}});
        AwaitLine(dir_ / "pid");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  const pid_t pid = static_cast<pid_t>(std::stol(AwaitLine(dir_ / "pid")));
  EXPECT_FALSE(Ended(pid));
  kill(pid, SIGKILL);
}

}  // namespace
}  // namespace orvo::process
