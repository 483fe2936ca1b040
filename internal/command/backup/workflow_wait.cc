/*
 * Polls a workflow's state through the caller's callbacks, returning on completion, pausing
 * kWorkflowPollInterval between questions while it is running or unspecified, and turning every
 * other state into an Error.
 */
#include "internal/command/backup/workflow_wait.h"

#include <string>

#include "internal/error.h"

namespace orvo::command::backupcmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

// The error of a workflow that ended without completing.
Error Ended(WorkflowState state) {
  switch (state) {
    case cp::WORKFLOW_EXECUTION_STATUS_FAILED:
      return Error("workflow failed");
    case cp::WORKFLOW_EXECUTION_STATUS_CANCELED:
      return Error("workflow canceled");
    case cp::WORKFLOW_EXECUTION_STATUS_TERMINATED:
      return Error("workflow terminated");
    case cp::WORKFLOW_EXECUTION_STATUS_CONTINUED_AS_NEW:
      return Error("workflow continued as new");
    case cp::WORKFLOW_EXECUTION_STATUS_TIMED_OUT:
      return Error("workflow timed out");
    default:
      // A value with no case, such as 9 in the test, is reported by its number.
      return Error("workflow ended in state " + std::to_string(static_cast<int>(state)));
  }
}

}  // namespace

void WaitForWorkflow(const WorkflowWait& wait) {
  for (;;) {
    WorkflowState state = wait.state();
    if (state == cp::WORKFLOW_EXECUTION_STATUS_COMPLETED) return;
    // UNSPECIFIED waits like RUNNING; an exception from the state callback leaves the loop
    // unchanged, with no pause after it.
    if (state != cp::WORKFLOW_EXECUTION_STATUS_RUNNING &&
        state != cp::WORKFLOW_EXECUTION_STATUS_UNSPECIFIED) {
      throw Ended(state);
    }
    wait.sleep(kWorkflowPollInterval);
  }
}

}  // namespace orvo::command::backupcmd
