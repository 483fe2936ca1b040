// Running a program for a test: arguments as given (no shell), an environment made from the
// test's own, standard input from a text, and the exit status with standard output and
// standard error collected apart.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvo::testing_support {

// Changes to an environment; nullopt removes the variable.
using Env = std::map<std::string, std::optional<std::string>>;

struct Result {
  int status = -1;  // exit status, or 128 + signal number
  std::string out{};
  std::string err{};
};

struct RunOptions {
  // Applied on top of the test's own environment.
  Env env{};
  // Start from an environment holding only PATH, HOME and TMPDIR, so that what the test's
  // caller has set cannot change the outcome.
  bool clean_env = true;
  // The child's whole standard input; it reads the end of input after it.
  std::string stdin_text{};
};

// Runs argv[0] (looked up on PATH when it holds no slash) to its end. Throws
// std::runtime_error when it cannot be started.
Result RunProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

}  // namespace orvo::testing_support
