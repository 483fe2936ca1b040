/*
 * Prints, in ANSI colours, a success line and the tctl command that observes the started workflow,
 * adding the run id only when one is given.
 */
#include "internal/utils/tctl.h"

#include <string_view>

namespace orvo::utils {
namespace {

void ColoredLine(std::ostream& out, std::string_view color, std::string_view text) {
  out << "\x1b[" << color << "m" << text << "\x1b[0m\n";
}

}  // namespace

void PrintTctlCommand(std::ostream& out, const std::string& workflow_id,
                      const std::string& run_id) {
  ColoredLine(out, "32", "Workflow successfully started! Observe with:");
  std::string command = "tctl wf observe --workflow_id " + workflow_id;
  if (!run_id.empty()) command += " --run_id " + run_id;
  ColoredLine(out, "34", command);
  // Resets the stream's error flags after the writes.
  out.clear();
}

}  // namespace orvo::utils
