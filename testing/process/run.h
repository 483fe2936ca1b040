// Runs a program as a child process and collects its exit status and output, for end-to-end
// tests of the real binary.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvo::testing_support {

struct Result {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

struct RunOptions {
  // Environment changes on top of the test's own environment; nullopt removes the variable.
  std::map<std::string, std::optional<std::string>> env;
  // Start from an environment holding only PATH, HOME and the changes above.
  bool clean_env = true;
  std::string stdin_text;
  std::string program;  // default: the orvo binary of this build
};

Result RunProgram(const std::vector<std::string>& args, const RunOptions& options = {});

}  // namespace orvo::testing_support
