/*
 * Drives WaitForWorkflow through scripted answers, one case per kind of ending, recording after
 * how many answers each pause came instead of sleeping. Each case checks the error text, that
 * every scripted answer was asked for and no more, and that a pause followed each answer but the
 * last.
 */
#include "internal/command/backup/workflow_wait.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "internal/error.h"

namespace orvo::command::backupcmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

struct Case {
  std::string name;
  std::vector<int> states;  // the answers in turn; -1 for a failed question
  std::string error;        // empty: completed
};

TEST(WaitForWorkflow, EndsOnEveryFinalStateAndWaitsOnlyWhileRunningOrUnspecified) {
  // The case with 9 checks the numeric message for an unnamed value; the last case checks that the
  // state callback's error reaches the caller unchanged.
  const Case cases[] = {
      {"completed at once", {cp::WORKFLOW_EXECUTION_STATUS_COMPLETED}, ""},
      {"running then completed",
       {cp::WORKFLOW_EXECUTION_STATUS_RUNNING, cp::WORKFLOW_EXECUTION_STATUS_UNSPECIFIED,
        cp::WORKFLOW_EXECUTION_STATUS_RUNNING, cp::WORKFLOW_EXECUTION_STATUS_COMPLETED},
       ""},
      {"failed",
       {cp::WORKFLOW_EXECUTION_STATUS_RUNNING, cp::WORKFLOW_EXECUTION_STATUS_FAILED},
       "workflow failed"},
      {"canceled",
       {cp::WORKFLOW_EXECUTION_STATUS_RUNNING, cp::WORKFLOW_EXECUTION_STATUS_CANCELED},
       "workflow canceled"},
      {"terminated", {cp::WORKFLOW_EXECUTION_STATUS_TERMINATED}, "workflow terminated"},
      {"continued as new",
       {cp::WORKFLOW_EXECUTION_STATUS_UNSPECIFIED, cp::WORKFLOW_EXECUTION_STATUS_CONTINUED_AS_NEW},
       "workflow continued as new"},
      {"timed out", {cp::WORKFLOW_EXECUTION_STATUS_TIMED_OUT}, "workflow timed out"},
      {"a state of a newer schema",
       {cp::WORKFLOW_EXECUTION_STATUS_RUNNING, 9},
       "workflow ended in state 9"},
      {"the question fails", {cp::WORKFLOW_EXECUTION_STATUS_RUNNING, -1}, "unavailable"},
  };
  for (const Case& c : cases) {
    size_t asked = 0;
    std::vector<size_t> pauses_after;  // the number of answers before each pause
    WorkflowWait wait{.state =
                          [&] {
                            // at() throws std::out_of_range when the loop asks once too often;
                            // only Error is caught below, so the test fails.
                            int state = c.states.at(asked++);
                            if (state < 0) throw Error("unavailable");
                            return static_cast<WorkflowState>(state);
                          },
                      .sleep =
                          [&](std::chrono::seconds pause) {
                            // Every pause must be kWorkflowPollInterval, 5 seconds.
                            EXPECT_EQ(pause, std::chrono::seconds(5)) << c.name;
                            pauses_after.push_back(asked);
                          }};
    // Left empty when no Error came, so it compares as "" against a case that completes.
    std::optional<std::string> error;
    try {
      WaitForWorkflow(wait);
    } catch (const Error& e) {
      error = e.what();
    }
    EXPECT_EQ(error.value_or(""), c.error) << c.name;
    EXPECT_EQ(asked, c.states.size()) << c.name << ": asks until the end, and no more";
    std::vector<size_t> expected;  // a pause after each answer but the last
    // For "running then completed", four answers give the expected pauses {1, 2, 3}.
    for (size_t i = 1; i < c.states.size(); ++i) expected.push_back(i);
    EXPECT_EQ(pauses_after, expected) << c.name;
  }
}

}  // namespace
}  // namespace orvo::command::backupcmd
