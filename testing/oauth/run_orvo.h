// Runs the orvo binary of this build as RunProgram does, ended should it hang: the sign-in waits
// without a time limit of its own. A run that was ended exits with status 124. Tests only: it
// names ORVO_BINARY, which orvo_test defines.
#pragma once

#include <string>
#include <vector>

#include "testing/process/run.h"

namespace orvo::testing_support {

inline Result RunOrvo(const std::vector<std::string>& args, RunOptions options) {
  std::vector<std::string> bounded = {"--kill-after=5", "120", ORVO_BINARY};
  bounded.insert(bounded.end(), args.begin(), args.end());
  options.program = "/usr/bin/timeout";
  return RunProgram(bounded, options);
}

}  // namespace orvo::testing_support
