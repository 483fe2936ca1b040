/*
 * Checks that a detached child keeps running after Detach returns, in its own session with all
 * three standard streams on /dev/null, and is reaped without leaving a zombie. Also checks that a
 * start failure names the program.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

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
using ::orvo::testing_support::Reaped;
using ::orvo::testing_support::ScratchDir;
using ::orvo::testing_support::ThrowsErrorText;

TEST(Detach, ChildOutlivesTheCallAloneAndIsReaped) {
  ScratchDir dir;
  // It waits for "go", which the test makes only after Detach returned.
  const pid_t pid =
      process::Detach({.argv = {"/bin/sh", "-c",
                                "while [ ! -e go ]; do sleep 0.01; done;"
                                " streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2);"
                                " echo \"$streams\" > streams.tmp; mv streams.tmp streams"},
                       .cwd = dir.path()});
  // getsid returning the child's own pid means the child leads a new session.
  EXPECT_EQ(getsid(pid), pid) << "a session of its own: no terminal signal reaches it";
  // Creating go only now lets the child finish, so its report is written strictly after Detach
  // returned.
  testing_support::WriteFile(dir / "go", "");
  EXPECT_EQ(AwaitLine(dir / "streams"), "/dev/null\n/dev/null\n/dev/null\n");
  EXPECT_TRUE(AwaitProcess(Reaped, pid)) << "no zombie stays";
}

// The error text is exec:, the program name, and then the system's message for a missing file.
TEST(Detach, FailureToStartNamesTheProgram) {
  EXPECT_THAT([] { process::Detach({.argv = {"orvo-no-such-program"}}); },
              ThrowsErrorText<ErrnoError>("exec: orvo-no-such-program: No such file or directory"));
}

}  // namespace
}  // namespace orvo::process
