// `instance run-command` end to end: the request, the colour argument, and the output written
// as the outpost streams it.
#include <gtest/gtest.h>

#include "internal/encoding/base64.h"
#include "testing/e2e/instance_fixture.h"

namespace orvo::command::instancecmd {
namespace {

const std::string kRunCommand = OutpostMethod("InstanceService/RunCommand");

// Output travels base64-encoded, the proto JSON form of bytes, so text with escape codes reaches
// the tool unchanged.
json Chunk(const std::string& text) { return {{"output", encoding::Base64Encode(text)}}; }

class InstanceRunCommandTest : public InstanceCommandTest {
 protected:
  // Puts the fixed command and instance flag in front of each test's own arguments.
  static Strings RunCommand(const Strings& more) {
    Strings args = {"instance", "run-command", "--instance-id", kInstanceId};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
};

TEST_F(InstanceRunCommandTest, ArgumentsTaskAndTimeoutReachTheRequest) {
  Start();
  // The `--` ends flag parsing, so --no-warmup and -v are passed on as command arguments rather
  // than taken as orvo flags; the `--` itself is not sent.
  Result r = Run(RunCommand(
      {"--task-id", "task-7", "--timeout", "3", "cache:clear", "--", "--no-warmup", "-v"}));
  EXPECT_EQ(r.status, 0) << r.err;
  // timeoutInMinutes arrives as the string "3", the proto JSON form of an int64.
  EXPECT_EQ(platform().Requests(kRunCommand),
            (std::vector<json>{json{{"instanceId", kInstanceId},
                                    {"args", {"cache:clear", "--no-warmup", "-v"}},
                                    {"taskId", "task-7"},
                                    {"timeoutInMinutes", "3"}}}));
}

TEST_F(InstanceRunCommandTest, ColourArgumentFollowsTheEnvironment) {
  struct Case {
    Env env;
    Strings args;
  };
  // Each case sets only its listed variables. An empty environment, TERM=dumb, and FORCE_COLOR=0
  // (even with TERM=xterm) send no --ansi. A colour TERM, COLORTERM, TERM_PROGRAM or FORCE_COLOR=1
  // append it after the user's own arguments.
  const Case cases[] = {
      {{}, {"cache:clear"}},
      {{{"TERM", "xterm-256color"}}, {"cache:clear", "--ansi"}},
      {{{"TERM", "dumb"}}, {"cache:clear"}},
      {{{"COLORTERM", "truecolor"}}, {"cache:clear", "--ansi"}},
      {{{"TERM_PROGRAM", "vscode"}}, {"cache:clear", "--ansi"}},
      {{{"FORCE_COLOR", "1"}}, {"cache:clear", "--ansi"}},
      {{{"TERM", "xterm"}, {"FORCE_COLOR", "0"}}, {"cache:clear"}},
  };
  for (const Case& c : cases) {
    Start();
    Result r = Run(RunCommand({"cache:clear"}), c.env);
    EXPECT_EQ(r.status, 0) << r.err;
    // Exactly one request per case, because Start resets the recording before each run.
    ASSERT_EQ(platform().Requests(kRunCommand).size(), 1u);
    EXPECT_EQ(platform().Requests(kRunCommand)[0]["args"], json(c.args)) << c.args.size();
  }
}

TEST_F(InstanceRunCommandTest, ChunksArePrintedExactlyAndAFailureComesAfterThem) {
  // Chunks split mid-word and carry escape codes, so the check proves they are written byte for
  // byte with nothing added, not even a final newline.
  Start({{kRunCommand,
          {{"stream", {Chunk("Clearing "), Chunk("cache\x1b[32m ok\x1b[0m\n"), Chunk("done")}}}}});
  Result ok = Run(RunCommand({"cache:clear"}));
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out, "Clearing cache\x1b[32m ok\x1b[0m\ndone");

  // A stream that fails after one chunk keeps that chunk on stdout and puts the rpc error on
  // stderr with status 1.
  Start({{kRunCommand,
          {{"stream", {Chunk("step 1\n")}},
           {"error", {{"code", "INTERNAL"}, {"message", "exit status 2"}}}}}});
  Result failed = Run(RunCommand({"cache:clear"}));
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "step 1\n");
  EXPECT_EQ(failed.err, "Error: rpc error: code = Internal desc = exit status 2\n");
}

// Each chunk shows while the outpost still holds the next one back.
TEST_F(InstanceRunCommandTest, OutputShowsBeforeTheStreamEnds) {
  // pause_ms holds the stream open, so lines can be seen arriving before it ends.
  Start({{kRunCommand,
          {{"stream", {Chunk("first\n"), Chunk("second\n"), Chunk("third\n")}},
           {"pause_ms", 1500}}}});
  Env env = Operator();
  auto orvo = StartOrvo(RunCommand({"cache:clear"}), env);
  EXPECT_EQ(orvo->ReadLine(), "first");
  // Stdout is read right after each line to prove nothing later has been written yet.
  EXPECT_EQ(orvo->Stdout(), "first\n") << "the rest is still held back";
  EXPECT_EQ(orvo->ReadLine(), "second");
  EXPECT_EQ(orvo->Stdout(), "first\nsecond\n");
  // Wait gives the exit status once the stream has delivered its last chunk.
  EXPECT_EQ(orvo->Wait(), 0) << orvo->Stderr();
  EXPECT_EQ(orvo->Stdout(), "first\nsecond\nthird\n");
}

// A stop (Ctrl+C, or the TERM the test sends) cancels the call instead of killing the tool.
TEST_F(InstanceRunCommandTest, InterruptEndsTheStreamCleanly) {
  // A minute's pause means the second chunk never arrives while the test runs.
  Start({{kRunCommand, {{"stream", {Chunk("first\n"), Chunk("never\n")}}, {"pause_ms", 60000}}}});
  auto orvo = StartOrvo(RunCommand({"cache:clear"}), Operator());
  ASSERT_EQ(orvo->ReadLine(), "first");
  // Stop gives exit status 1; stderr reports the abort rather than an rpc error, and stdout keeps
  // only the first chunk.
  EXPECT_EQ(orvo->Stop(), 1);
  EXPECT_EQ(orvo->Stdout(), "first\n");
  EXPECT_EQ(orvo->Stderr(), "Error: user aborted\n");
}

}  // namespace
}  // namespace orvo::command::instancecmd
