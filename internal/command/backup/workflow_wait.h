// Waiting for a workflow the platform runs, by asking for its execution state.
#pragma once

#include <chrono>
#include <functional>

#include "sdk/api/controlplane/v202310/infrastructure.pb.h"

namespace orvo::command::backupcmd {

using WorkflowState = ::corvana::stellarch::controlplane::v202310::WorkflowExecutionStatus;

inline constexpr std::chrono::seconds kWorkflowPollInterval{5};

struct WorkflowWait {
  // The workflow's state now; throws when it cannot be had.
  std::function<WorkflowState()> state;
  // Pauses between two questions.
  std::function<void(std::chrono::seconds)> sleep;
};

// Asks at once, then again kWorkflowPollInterval after each answer, while the state is running
// or unspecified. Returns when it completed; throws "workflow failed", "workflow canceled",
// "workflow terminated", "workflow continued as new", "workflow timed out" or "workflow ended
// in state <number>" for the other ends, and the state question's error unchanged.
void WaitForWorkflow(const WorkflowWait& wait);

}  // namespace orvo::command::backupcmd
