// orvo in a tmux pane, for the tests of its questions: standard input and standard error (where
// the forms draw) on the pane's terminal, standard output into a file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/process/files.h"
#include "testing/process/run.h"
#include "testing/termdemo/tmux.h"

namespace orvo::testing_support {

// `text` cut at its blanks, for tests whose arguments hold none inside a word.
std::vector<std::string> Words(const std::string& text);

class OrvoPane {
 public:
  // Runs the orvo binary with `args` and exactly the environment `env` (with PATH and TMPDIR
  // of the test, and the pane's TERM), ended after 120 s should it hang.
  OrvoPane(const std::vector<std::string>& args, const Env& env);

  testing::Tmux& tmux() { return *tmux_; }
  // Waits for the end (a generous while) and gives the exit status; nothing when it did not end.
  std::optional<int> Wait();
  // What orvo wrote to its standard output so far.
  std::string Stdout() const;

 private:
  ScratchDir dir_;  // first, so that it goes after the pane
  std::unique_ptr<testing::Tmux> tmux_;
};

}  // namespace orvo::testing_support
