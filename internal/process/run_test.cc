// Run against real programs: sh scripts, cat, env, sleep.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <thread>

#include "internal/error.h"
#include "internal/process/process.h"
#include "testing/children/children.h"
#include "testing/matchers/error_text.h"
#include "testing/process/files.h"

namespace orvo::process {
namespace {

namespace fs = std::filesystem;
using ::orvo::testing_support::AwaitLine;
using ::orvo::testing_support::AwaitProcess;
using ::orvo::testing_support::Ended;
using ::orvo::testing_support::ScratchDir;
using ::orvo::testing_support::ThrowsErrorText;
using ::testing::StartsWith;

// Grace period given to every command built by Shell and to the stop tests; a child that ignores
// SIGTERM is expected to end by SIGKILL once this has passed.
constexpr auto kGrace = std::chrono::milliseconds(200);

// Runs `script` under /bin/sh -c with both outputs captured into the Result, so a case can compare
// them as text.
Command Shell(const std::string& script) {
  return {.argv = {"/bin/sh", "-c", script},
          .out = Output::kCapture,
          .err = Output::kCapture,
          .grace = kGrace};
}

// Parses a pid from text such as "4242\n"; std::stol skips leading blanks, stops at the newline,
// and throws std::invalid_argument when no number starts the text.
pid_t PidIn(const std::string& text) { return static_cast<pid_t>(std::stol(text)); }

// One row of the RunTest table: the command, and the exit code, signal and captured texts Run must
// report for it; exit_code is -1 for a child killed by a signal.
struct Case {
  const char* name;
  Command command;
  int exit_code;
  int signal;
  std::string out;
  std::string err;
};

// Lets gtest print a case by its name instead of dumping the whole Command.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Returns a copy of `command` after `change` edits it; the table's lambdas capture nothing, so
// they convert to this plain function pointer.
Command With(Command command, void (*change)(Command&)) {
  change(command);
  return command;
}

// 1 << 20 = 1048576 bytes, far past a pipe's buffer, so whoever writes the child's stdin must keep
// going while the child reads or quits.
const std::string kMegabyte(1 << 20, 'x');

// "out 1\nerr 1\nout 2\n..." : more than a pipe holds, so the reader must keep up.
std::string Alternating(int lines) {
  // Example: Alternating(2) is "out 1\nerr 1\nout 2\nerr 2\n", which the shell loop below prints
  // with 2 in place of 6000.
  std::string text;
  for (int i = 1; i <= lines; ++i) {
    text += "out " + std::to_string(i) + "\nerr " + std::to_string(i) + "\n";
  }
  return text;
}

// Like Shell, but stderr goes into the same pipe as stdout, so Result.out holds both in the order
// written and Result.err stays empty.
Command Combined(const std::string& script) {
  Command command = Shell(script);
  command.err = Output::kWithOut;
  return command;
}

class RunTest : public ::testing::TestWithParam<Case> {};

// No row is stopped through a token, so stopped must be false for each of them.
TEST_P(RunTest, ExitsAsTheChildDid) {
  const Case& c = GetParam();
  Result result = process::Run(c.command);
  EXPECT_EQ(result.exit_code, c.exit_code);
  EXPECT_EQ(result.signal, c.signal);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
  EXPECT_FALSE(result.stopped);
}

// For signals_at_their_defaults the shell prints the hexadecimal SigBlk and SigIgn masks of
// /proc/self/status; signal n is bit n-1, so & 0x7fffffff keeps signals 1 to 31, drops the bits of
// 32 and 33, and both results must be 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunTest,
    ::testing::Values(
        Case{"success", Shell("exit 0"), 0, 0, "", ""},
        Case{"exit_code", Shell("exit 3"), 3, 0, "", ""},
        Case{"both_outputs", Shell("printf out; printf err >&2; exit 1"), 1, 0, "out", "err"},
        // One pipe for both: the order written, not one stream after the other.
        Case{"both_outputs_in_one_buffer",
             Combined("printf 'Error ' >&2; printf 'response '; printf 'from daemon: ' >&2;"
                      " printf denied; exit 1"),
             1, 0, "Error response from daemon: denied", ""},
        Case{"both_outputs_in_one_buffer_past_a_pipe",
             Combined("i=1; while [ $i -le 6000 ]; do echo \"out $i\"; echo \"err $i\" >&2;"
                      " i=$((i + 1)); done"),
             0, 0, Alternating(6000), ""},
        Case{"argv_unchanged",
             {.argv = {"/bin/sh", "-c", "printf '[%s]' \"$@\"", "sh", "a b", "$HOME", "*"},
              .out = Output::kCapture},
             0,
             0,
             "[a b][$HOME][*]",
             ""},
        Case{"killed_by_a_signal", Shell("kill -TERM $$"), -1, SIGTERM, "", ""},
        Case{"stdin_buffer",
             With(Shell("cat"),
                  [](Command& c) {
                    // cat copies the buffer to stdout, so out must match it byte for byte, here
                    // with no final newline.
                    c.in = Input::kBuffer;
                    c.input = "line one\nline two";
                  }),
             0, 0, "line one\nline two", ""},
        Case{"stdin_buffer_larger_than_a_pipe",
             With(Shell("cat"),
                  [](Command& c) {
                    c.in = Input::kBuffer;
                    // A megabyte through cat: stdin must be written while stdout is read, or both
                    // pipes fill and the two sides wait on each other.
                    c.input = kMegabyte;
                  }),
             0, 0, kMegabyte, ""},
        Case{"stdin_not_read",
             With(Shell("exit 4"),
                  [](Command& c) {
                    // The shell quits without reading; the run must still end and report exit 4
                    // with no output although the megabyte is never taken.
                    c.in = Input::kBuffer;
                    c.input = kMegabyte;
                  }),
             4, 0, "", ""},
        Case{"stdin_null", With(Shell("cat"), [](Command& c) { c.in = Input::kNull; }), 0, 0, "",
             ""},
        Case{"output_null",
             With(Shell("echo gone; echo kept >&2"), [](Command& c) { c.out = Output::kNull; }), 0,
             0, "", "kept\n"},
        Case{"env_changes",
             With(Shell("echo \"$ORVO_TEST_SET:${HOME-unset}\""),
                  [](Command& c) {
                    // ORVO_TEST_SET is added and HOME removed; ${HOME-unset} prints "unset" only
                    // when HOME is absent, not when it is merely empty.
                    c.env.changes = {{"ORVO_TEST_SET", "given"}, {"HOME", std::nullopt}};
                  }),
             0, 0, "given:unset\n", ""},
        Case{"env_inherited", Shell("test -n \"$PATH\" && echo path"), 0, 0, "path\n", ""},
        Case{"env_replaced",
             With({.argv = {"env"}, .out = Output::kCapture},
                  [](Command& c) {
                    // inherit false starts from an empty environment, so env prints the one
                    // variable given and nothing of the test's own.
                    c.env = {.inherit = false, .changes = {{"ONLY", "this"}}};
                  }),
             0, 0, "ONLY=this\n", ""},
        Case{"cwd", With(Shell("pwd"), [](Command& c) { c.cwd = "/usr/share"; }), 0, 0,
             "/usr/share\n", ""},
        Case{"signals_at_their_defaults",
             // The test runner may ignore SIGPIPE; the child must not inherit that. (glibc keeps
             // its own two real-time signals, 32 and 33, ignored.)
             Shell("for field in SigBlk SigIgn; do"
                   " mask=$(sed -n \"s/^$field:\t//p\" /proc/self/status);"
                   " echo $field $((0x$mask & 0x7fffffff)); done"),
             0, 0, "SigBlk 0\nSigIgn 0\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Each start failure throws with the text Spawn builds, naming the program or the directory.
TEST(Run, FailuresToStartNameTheCause) {
  ScratchDir dir;
  EXPECT_THAT([] { process::Run({.argv = {"orvo-no-such-program"}}); },
              ThrowsErrorText<ErrnoError>("exec: orvo-no-such-program: No such file or directory"));
  EXPECT_THAT([&] { process::Run({.argv = {"true"}, .cwd = dir / "missing"}); },
              ThrowsErrorText<ErrnoError>("chdir " + (dir / "missing").string() +
                                          ": No such file or directory"));
  EXPECT_THAT([] { process::Run({.argv = {}}); }, ThrowsErrorText("exec: no program given"));
  // The token is stopped before Run is called: Run must throw without starting the shell, which
  // the absent "ran" file then shows.
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_THAT([&] { process::Run(Shell("touch " + (dir / "ran").string()), stopped.get_token()); },
              ThrowsErrorText("context canceled"));
  EXPECT_FALSE(fs::exists(dir / "ran")) << "nothing starts under a stopped token";
}

// Status() texts for two exit codes and three signals; Check() passes for exit 0 and throws the
// status text for exit 2.
TEST(Run, StatusTexts) {
  struct Case {
    Result result;
    const char* status;
  };
  const Case cases[] = {
      {{.exit_code = 0}, "exit status 0"},       {{.exit_code = 2}, "exit status 2"},
      {{.signal = SIGKILL}, "signal: killed"},   {{.signal = SIGTERM}, "signal: terminated"},
      {{.signal = SIGINT}, "signal: interrupt"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result.Status(), c.status);
  EXPECT_NO_THROW(cases[0].result.Check());
  EXPECT_THAT([&] { cases[1].result.Check(); }, ThrowsErrorText("exit status 2"));
}

// The process group the child was in, read from its /proc entry: "<pid> <pgrp>".
std::pair<pid_t, pid_t> PidAndGroup(bool foreground) {
  // cut prints fields 1 and 5 of /proc/self/stat, its own pid and process group, e.g. "4242
  // 4242\n" when it leads its own group.
  const std::string out = process::Run({.argv = {"cut", "-d ", "-f1,5", "/proc/self/stat"},
                                        .out = Output::kCapture,
                                        .foreground = foreground})
                              .out;
  // The text is split at its one blank; PidIn stops at the trailing newline.
  const size_t blank = out.find(' ');
  return {PidIn(out.substr(0, blank)), PidIn(out.substr(blank + 1))};
}

TEST(Run, OwnGroupUnlessForeground) {
  auto [pid, group] = PidAndGroup(false);
  // Not foreground: the child was put in a new group whose id is its own pid.
  EXPECT_EQ(group, pid) << "leads a group of its own";
  auto [fg_pid, fg_group] = PidAndGroup(true);
  // Foreground: the child stays in the test's group, so its group id equals getpgrp().
  EXPECT_EQ(fg_group, getpgrp()) << "stays in the tool's (the terminal's foreground) group";
}

// Runs `command` in a thread, stops it once `ready` holds a line, and returns the result.
Result RunAndStop(const Command& command, const fs::path& ready) {
  // result is written by the runner thread and read only after join, which orders that write
  // before the return.
  std::stop_source stop;
  Result result;
  std::thread runner([&] { result = process::Run(command, stop.get_token()); });
  // Waits until the script has written its pid file, so the stop lands while the child and its
  // descendant run; an empty line fails the test, but the stop and join still follow.
  EXPECT_NE(AwaitLine(ready), "") << "the child never got ready";
  stop.request_stop();
  runner.join();
  return result;
}

TEST(Run, StoppedRunEndsTheWholeGroup) {
  struct Case {
    const char* name;
    const char* script;  // writes a descendant's pid to $1 once ready
    int signal;
  };
  // In the second case the trap comes before sleep starts, so the background sleep inherits the
  // ignored SIGTERM as well, and only SIGKILL after kGrace ends them.
  const Case cases[] = {
      {"terminated", "sleep 1000 & echo $! > \"$1\"; wait", SIGTERM},
      {"ignoring SIGTERM, killed after the grace period",
       "trap '' TERM; sleep 1000 & echo $! > \"$1\"; wait", SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    // "sh" becomes the script's $0 and the path its $1, where the background sleep's pid is
    // written.
    Command command{.argv = {"/bin/sh", "-c", c.script, "sh", (dir / "pid").string()},
                    .grace = kGrace};
    Result result = RunAndStop(command, dir / "pid");
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.signal, c.signal);
    // The pid file is read again to check that the grandchild sleep ended too, which only a signal
    // to the whole group reaches.
    EXPECT_TRUE(AwaitProcess(Ended, PidIn(AwaitLine(dir / "pid")))) << "the grandchild too";
  }
}

TEST(Run, StoppedForegroundChildIsSignalledAlone) {
  ScratchDir dir;
  // The shell writes its own pid and then execs sleep under it; the foreground child shares the
  // test's group, so signalling the group would reach the test process too, and SIGTERM must go to
  // the child alone.
  Command command{
      .argv = {"/bin/sh", "-c", "echo $$ > \"$1\"; exec sleep 1000", "sh", (dir / "pid").string()},
      .foreground = true,
      .grace = kGrace};
  Result result = RunAndStop(command, dir / "pid");
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.signal, SIGTERM);
}

TEST(Run, WhatTheChildLeavesInItsGroupIsKilled) {
  // The leftover holds the output pipe too: the run still ends.
  Result result = process::Run(Shell("sleep 1000 & echo $!"));
  EXPECT_EQ(result.exit_code, 0);
  // result.out holds the background sleep's pid, e.g. "4243\n"; that sleep kept the output pipe
  // open, and it must end with the run.
  EXPECT_TRUE(AwaitProcess(Ended, PidIn(result.out)));
}

TEST(Run, ADescendantOutsideTheGroupDoesNotHoldTheRunForever) {
  ScratchDir dir;
  // It leaves the group before its parent exits, which would kill it still inside.
  Command command = Shell(
      "setsid sh -c 'echo $$ > \"$1\"; exec sleep 1000' sh \"$1\" &"
      " while [ ! -s \"$1\" ]; do sleep 0.01; done");
  // Appends $0 and $1 for the -c script; the same path is passed on to the setsid shell as its $1.
  command.argv.insert(command.argv.end(), {"sh", (dir / "pid").string()});
  Result result = process::Run(command);
  EXPECT_EQ(result.exit_code, 0);
  // The pid is that of the sleep, since the escaped shell wrote its own pid and then exec'd sleep
  // in place.
  const pid_t escaped = PidIn(AwaitLine(dir / "pid"));
  EXPECT_FALSE(Ended(escaped)) << "outside the group, it is not the run's to end";
  // Ended by hand, since the run left it running in its own session.
  kill(escaped, SIGKILL);
}

TEST(Run, PassesOnlyTheStandardStreams) {
  // Descriptors 0 to 2 are taken, so this one is 3 or more; without close-on-exec it would pass to
  // children unless Run closes it, and the listing must show only 0, 1 and 2.
  const int inheritable = open("/dev/null", O_RDONLY);  // without O_CLOEXEC
  ASSERT_GE(inheritable, 3);
  Result result = process::Run(Shell("ls /proc/$$/fd"));
  close(inheritable);
  EXPECT_EQ(result.out, "0\n1\n2\n");
}

// The tool's own descriptor `fd` on a file for the life of this.
class Redirected {
 public:
  // saved_ keeps a duplicate of the original so the destructor can put it back; the file is opened
  // close-on-exec, but dup2 clears that flag on `fd`, so children that inherit `fd` write into the
  // file.
  Redirected(int fd, const fs::path& file) : fd_(fd), saved_(dup(fd)) {
    const int opened = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(opened, fd);
    close(opened);
  }
  // Puts the original back on fd_ and drops the saved copy; the tests' inner blocks run this
  // before the files are read.
  ~Redirected() {
    dup2(saved_, fd_);
    close(saved_);
  }

 private:
  int fd_;
  int saved_;
};

TEST(Run, OutputPassedThroughOrToStandardError) {
  ScratchDir dir;
  {
    Redirected out(STDOUT_FILENO, dir / "out"), err(STDERR_FILENO, dir / "err");
    // With neither .out nor .err given both streams are inherited: "one" lands in the out file and
    // "two" in the err file, while kStderr sends "three" to stderr too.
    process::Run({.argv = {"/bin/sh", "-c", "echo one; echo two >&2"}});
    process::Run({.argv = {"/bin/sh", "-c", "echo three"}, .out = Output::kStderr});
  }
  EXPECT_EQ(testing_support::ReadFile(dir / "out"), "one\n");
  EXPECT_EQ(testing_support::ReadFile(dir / "err"), "two\nthree\n");
}

TEST(Run, StandardErrorFollowsStandardOutput) {
  const char* script = "echo a; echo b >&2; echo c";
  ScratchDir dir;
  {
    Redirected out(STDOUT_FILENO, dir / "out"), err(STDERR_FILENO, dir / "err");
    // Three runs of the same script: err follows out to stdout, then to stderr, then to /dev/null,
    // so each file gets "a b c" exactly once.
    process::Run({.argv = {"/bin/sh", "-c", script}, .err = Output::kWithOut});
    process::Run(
        {.argv = {"/bin/sh", "-c", script}, .out = Output::kStderr, .err = Output::kWithOut});
    process::Run(
        {.argv = {"/bin/sh", "-c", script}, .out = Output::kNull, .err = Output::kWithOut});
  }
  EXPECT_EQ(testing_support::ReadFile(dir / "out"), "a\nb\nc\n");
  EXPECT_EQ(testing_support::ReadFile(dir / "err"), "a\nb\nc\n");
  // kWithOut only makes sense for err; given for out, Run rejects it with std::invalid_argument.
  EXPECT_THROW(process::Run({.argv = {"true"}, .out = Output::kWithOut}), std::invalid_argument);
}

}  // namespace
}  // namespace orvo::process
