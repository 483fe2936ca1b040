/*
 * Writes the two coloured hint lines through output::ColoredLine, then clears the stream's state
 * flags, so a failed write neither throws nor leaves `out` marked failed for later writers.
 */
#include "internal/command/backup/tctl_hint.h"

#include "internal/output/colored_line.h"

namespace orvo::command::backupcmd {

void PrintTctlCommand(std::ostream& out, const std::string& workflow_id,
                      const std::string& run_id) {
  output::ColoredLine(out, output::kGreen, "Workflow successfully started! Observe with:");
  std::string command = "tctl wf observe --workflow_id " + workflow_id;
  if (!run_id.empty()) command += " --run_id " + run_id;
  output::ColoredLine(out, output::kBlue, command);
  out.clear();
}

}  // namespace orvo::command::backupcmd
