// The one way tests start a child: argv without a shell, an environment built from the test's
// own, and standard input, output and error on pipes. Used by RunProgram and BackgroundProcess.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "testing/process/run.h"

namespace orvo::testing_support {

// A started child and our ends of its three pipes.
struct Child {
  pid_t pid = -1;
  int in = -1;  // write end of its standard input
  int out = -1;
  int err = -1;
};

// Starts argv[0] (looked up on PATH when it holds no slash) with the environment `options`
// describes. Every pipe end is close-on-exec, so only the child's own copies reach it: a daemon
// it starts (the tmux server) cannot keep them open. SIGPIPE is back at its default in the
// child. The child gets SIGKILL when the test process ends, however it ends, so no peer outlives
// a test that crashed or was killed. Throws std::runtime_error when it cannot be started.
Child Spawn(const std::vector<std::string>& argv, const RunOptions& options);

// Waits for the child: its exit status, or 128 + the number of the signal that ended it.
int WaitForExit(pid_t pid);

}  // namespace orvo::testing_support
