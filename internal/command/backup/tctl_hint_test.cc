/*
 * Checks the exact bytes of the hint, each line wrapped in its colour escape and a reset, for a
 * run identifier and an empty one, and that a stream already failed stays empty.
 */
#include "internal/command/backup/tctl_hint.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orvo::command::backupcmd {
namespace {

TEST(PrintTctlCommand, ColouredLinesWithAndWithoutRunId) {
  struct Case {
    const char* run_id;
    const char* second_line;
  };
  for (const Case& c : {Case{"run-1", "tctl wf observe --workflow_id wf-1 --run_id run-1"},
                        Case{"", "tctl wf observe --workflow_id wf-1"}}) {
    std::ostringstream out;
    PrintTctlCommand(out, "wf-1", c.run_id);
    EXPECT_EQ(out.str(), std::string("\x1b[32mWorkflow successfully started! Observe with:\x1b[0m\n"
                                     "\x1b[34m") +
                             c.second_line + "\x1b[0m\n");
  }
}

TEST(PrintTctlCommand, IgnoresAFailedWriter) {
  std::ostringstream out;
  // With badbit set the stream writes nothing; the call must return without throwing.
  out.setstate(std::ios::badbit);
  PrintTctlCommand(out, "wf", "run");
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace orvo::command::backupcmd
