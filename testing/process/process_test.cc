// The test runner itself: what reaches a child and what comes back from it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <thread>
#include <utility>

#include "testing/children/children.h"
#include "testing/process/background.h"
#include "testing/process/files.h"
#include "testing/process/output.h"
#include "testing/process/run.h"

namespace orvo::testing_support {
namespace {

TEST(RunProgram, ArgumentsEnvironmentAndStatus) {
  struct Case {
    std::string name;
    std::vector<std::string> argv;
    RunOptions options;
    Result want;
  };
  // Overwritten on purpose, so the clean case must show the variable gone while the inherited case
  // sees "outer".
  setenv("ORVO_PROCESS_TEST_OUTER", "outer", 1);
  // In the clean case HOME is one of the kept variables, hence "home"; in the inherited case the
  // nullopt entry removes HOME, so the same test prints nothing.
  const Case cases[] = {
      {"no shell", {"/bin/echo", "a b", "$HOME"}, {}, {0, "a b $HOME\n", ""}},
      {"found on PATH", {"sh", "-c", "echo out; echo err >&2; exit 3"}, {}, {3, "out\n", "err\n"}},
      {"killed", {"sh", "-c", "kill -TERM $$"}, {}, {128 + SIGTERM, "", ""}},
      {"stdin", {"cat"}, {.stdin_text = "typed\n"}, {0, "typed\n", ""}},
      {"clean environment",
       {"sh", "-c", "echo \"$ORVO_PROCESS_TEST_OUTER|$ADDED|${HOME:+home}\""},
       {.env = {{"ADDED", "added"}}},
       {0, "|added|home\n", ""}},
      {"inherited environment",
       {"sh", "-c", "echo \"$ORVO_PROCESS_TEST_OUTER|${HOME:+home}\""},
       {.env = {{"HOME", std::nullopt}}, .clean_env = false},
       {0, "outer|\n", ""}},
  };
  for (const Case& c : cases) {
    Result r = RunProgram(c.argv, c.options);
    EXPECT_EQ(r.status, c.want.status) << c.name;
    EXPECT_EQ(r.out, c.want.out) << c.name;
    EXPECT_EQ(r.err, c.want.err) << c.name;
  }
}

TEST(RunProgram, LargeInputAndOutputDoNotBlockEachOther) {
  // 4 << 20 is 4194304 bytes, far more than a pipe holds, so a runner that wrote all input before
  // reading any output would stall with cat.
  std::string input(4 << 20, 'x');
  Result r = RunProgram({"cat"}, {.stdin_text = input});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.size(), input.size());
}

TEST(RunProgram, AChildThatIgnoresItsInputEndsNormally) {
  // true exits without reading, so writing its input fails on a closed pipe; the run must still
  // end with status 0 instead of the test dying of SIGPIPE.
  Result r = RunProgram({"true"}, {.stdin_text = std::string(4 << 20, 'x')});
  EXPECT_EQ(r.status, 0);
}

TEST(RunProgram, MissingProgram) {
  // The child's failed exec is reported back through its pipe and surfaces here as an exception.
  EXPECT_THROW(RunProgram({"/nonexistent/program"}), std::runtime_error);
}

TEST(BackgroundProcess, LinesWhileItRunsThenStop) {
  BackgroundProcess child(
      {"sh", "-c", "read line; echo bye >&2; echo \"got $line\"; exec sleep 60"},
      {.stdin_text = "hello\n"});
  // The line is read while the child is still sleeping, not after it ends.
  EXPECT_EQ(child.ReadLine(), "got hello");
  EXPECT_EQ(child.Stop(), 128 + SIGTERM);
  // Once the child is stopped its output is at its end.
  EXPECT_EQ(child.ReadLine(), std::nullopt);
  EXPECT_EQ(child.Stderr(), "bye\n");
  EXPECT_EQ(child.Wait(), 128 + SIGTERM);
}

TEST(BackgroundProcess, OutlivesTheThreadThatStartedIt) {
  std::unique_ptr<BackgroundProcess> peer;
  // The thread that creates the peer ends at once; the peer survives because the spawner thread,
  // not this one, forked it.
  std::thread([&] {
    peer = std::make_unique<BackgroundProcess>(std::vector<std::string>{"sleep", "60"});
  }).join();
  EXPECT_EQ(peer->Stop(), 128 + SIGTERM) << "ended before the test stopped it";
}

TEST(BackgroundProcess, EndsWithTheTestProcess) {
  // The pipe carries the peer's pid out of the death-test process, a forked copy that cannot
  // report through test results.
  int pid_pipe[2];
  ASSERT_EQ(pipe(pid_pipe), 0);
  // Dies as a crashing test would: no destructor runs to stop the peer.
  EXPECT_EXIT(
      {
        BackgroundProcess peer({"sleep", "1000"});
        const pid_t pid = peer.pid();
        [[maybe_unused]] ssize_t ignored = write(pid_pipe[1], &pid, sizeof pid);
        _exit(3);
      },
      ::testing::ExitedWithCode(3), "");
  pid_t pid = 0;
  ASSERT_EQ(read(pid_pipe[0], &pid, sizeof pid), static_cast<ssize_t>(sizeof pid));
  close(pid_pipe[0]);
  close(pid_pipe[1]);
  // With no destructor run, the peer should still end because its parent, the death-test process,
  // is gone.
  EXPECT_TRUE(AwaitProcess(Ended, pid));
}

TEST(PlainText, DropsEscapeSequencesAndCarriageReturns) {
  const std::pair<std::string, std::string> cases[] = {
      {"\x1b[1;32mok\x1b[0m done", "ok done"},
      {"no escapes", "no escapes"},
      {"50%\r\x1b[2K\x1b[1A100%\r\n", "50%100%\n"},
      {"\x1b]0;title\a\x1b[?25lshown", "shown"},
      // An unfinished sequence runs to the end, as the toolkit reads it.
      {"cut \x1b[3", "cut "},
  };
  for (const auto& [text, plain] : cases) EXPECT_EQ(PlainText(text), plain) << text;
}

TEST(ScratchDir, GoesWithWhatItHolds) {
  std::filesystem::path path;
  {
    ScratchDir dir;
    path = dir.path();
    // WriteFile creates the "a" directory; the empty middle line is skipped, leaving two records.
    WriteFile(dir / "a/b.jsonl", "{\"n\": 1}\n\n{\"n\": 2}\n");
    std::vector<nlohmann::json> lines = ReadJsonLines(dir / "a/b.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["n"], 2);
  }
  // Leaving the scope ran the destructor, which removed the directory and everything below it.
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace orvo::testing_support
