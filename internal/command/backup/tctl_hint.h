// The hint that lets the user follow a workflow an outpost started.
#pragma once

#include <ostream>
#include <string>

namespace orvo::command::backupcmd {

// Writes "Workflow successfully started! Observe with:" in green and the observe command in blue,
// one line each; "--run_id" only when `run_id` is not empty. The colours are written whether or
// not `out` is a terminal; write errors are ignored.
void PrintTctlCommand(std::ostream& out, const std::string& workflow_id, const std::string& run_id);

}  // namespace orvo::command::backupcmd
