// Running a program for a test: arguments as given (no shell), standard input from a file,
// standard output and standard error collected together.
#pragma once

#include <string>
#include <vector>

namespace orvo::testing {

struct RunResult {
  int exit_code = -1;  // 128 + signal number when a signal ended it
  std::string output;
};

RunResult RunProgram(const std::vector<std::string>& argv, const std::string& stdin_path,
                     const std::vector<std::string>& extra_env = {});

}  // namespace orvo::testing
