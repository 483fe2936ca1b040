// Runs every deploy entry at once, one progress bar each: the entry's name, the bar in the
// colour of its outcome, the time elapsed and its latest message.
#pragma once

#include <ostream>
#include <vector>

#include "internal/command/project/deploy_entry.h"
#include "internal/command/project/deploy_status.h"
#include "internal/ui/term/progress.h"

namespace orvo::command::projectcmd {

// The bar options of one entry: the name right-aligned in `label_width` bytes and a blank, a
// 40-column bar green, yellow or red by the status's outcome at each redraw, then the elapsed
// time and the status's message, each after a blank.
ui::term::BarOptions EntryBar(const std::string& name, size_t label_width,
                              const DeployStatus& status);

// Expands the entries per region, deploys them side by side while the bars redraw on `out`
// (also when it is no terminal), and returns each entry's result, in entry order, once every
// task and bar has ended.
std::vector<DeployResult> RunDeploys(std::ostream& out, const std::vector<ServiceConfig>& entries,
                                     const DeployParams& params);

}  // namespace orvo::command::projectcmd
