/*
 * Runs every deploy entry on its own thread and draws one progress bar per entry from that entry's
 * shared DeployStatus. RunDeploys expands the entries per region and sizes the labels to the
 * longest expanded name. It then creates one status, one bar built by EntryBar and one thread per
 * entry, and waits on the display. It joins the threads and only then reads each status into a
 * result. The task writes a status and the display reads it through the bar's filler and message
 * decorator, so every status must outlive the display.
 */
#include "internal/command/project/deploy_progress.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "internal/command/project/deploy_select.h"
#include "internal/output/output.h"
#include "internal/ui/term/probe.h"

namespace orvo::command::projectcmd {
namespace {

// Paints only through the given colour, so the three fillers differ in nothing but colour.
ui::term::BarLook Look(output::StatusColor color) {
  ui::term::BarLook look;
  look.paint = [color](std::string_view cells) { return output::Colored(color, cells); };
  return look;
}

}  // namespace

ui::term::BarOptions EntryBar(const std::string& name, size_t label_width,
                              const DeployStatus& status) {
  // Right-aligns the name: with name "api" and width 19 the label is 16 blanks, "api" and a blank,
  // 20 bytes in all. A name longer than the width gets no padding rather than an underflowed
  // count.
  std::string label(label_width > name.size() ? label_width - name.size() : 0, ' ');
  label += name + " ";
  ui::term::BarOptions options;
  options.width = 40;
  options.prepend = {ui::term::decor::Text(label)};
  auto elapsed = ui::term::decor::Elapsed();
  // Wraps the stock elapsed decorator only to put a blank before its text.
  options.append = {[elapsed](const ui::term::BarState& state) { return " " + elapsed(state); },
                    ui::term::decor::Dynamic([&status] { return " " + status.Get(); })};
  // Held by shared_ptr so every copy of the filler lambda shares one set of fillers. The filler is
  // chosen anew at each redraw, so the colour follows the outcome without the bar being rebuilt.
  auto looks = std::make_shared<std::vector<ui::term::Filler>>(std::vector<ui::term::Filler>{
      ui::term::BarFiller(Look(output::kGreen)), ui::term::BarFiller(Look(output::kRed)),
      ui::term::BarFiller(Look(output::kYellow))});
  // Indexed by DeployOutcome: deployed (running too), failed, skipped.
  options.filler = [looks, &status](const ui::term::BarState& state, int width) {
    return (*looks)[static_cast<size_t>(status.GetOutcome())](state, width);
  };
  return options;
}

std::vector<DeployResult> RunDeploys(std::ostream& out, const std::vector<ServiceConfig>& entries,
                                     const DeployParams& params) {
  // Labels are sized over the expanded names, so "resize (eu-central-1)" at 21 bytes sets the
  // width, not "resize".
  const std::vector<ServiceConfig> expanded = ExpandServices(entries);
  size_t label_width = 0;
  for (const ServiceConfig& entry : expanded)
    label_width = std::max(label_width, entry.name.size());

  // The statuses first: the display reads them until it goes.
  std::vector<std::unique_ptr<DeployStatus>> statuses;
  ui::term::WaitGroup tasks;
  // Counts every task before any thread starts, so an early Done cannot bring the group to zero
  // while tasks are still being added.
  tasks.Add(static_cast<int>(expanded.size()));
  ui::term::ProgressOptions options;
  options.out = &out;
  options.wait_group = &tasks;
  // A line wider than the terminal would wrap and break the redraw in place: cut it instead.
  if (auto size = ui::term::CurrentProbe().size(1)) options.columns = size->width;
  ui::term::Progress display(options);
  std::vector<std::jthread> threads;
  for (const ServiceConfig& entry : expanded) {
    // Each status sits behind a unique_ptr so its address stays fixed as the vector grows, because
    // the bar and the thread keep references to it.
    statuses.push_back(std::make_unique<DeployStatus>());
    DeployStatus& status = *statuses.back();
    ui::term::Bar& bar = display.AddBar(entry.lambda ? kLambdaSteps : kEcsSteps,
                                        EntryBar(entry.name, label_width, status));
    // The jthread passes its stop token to the deploy.
    threads.emplace_back([&entry, &params, &status, &bar, &tasks](std::stop_token stop) {
      DeployEntry(entry, params, status, bar, stop);
      // A bar its task left unfinished stays shown where it stopped.
      bar.Abort();
      tasks.Done();
    });
  }
  display.Wait();
  // Destroying the jthreads requests stop and joins them, so no task is still writing a status
  // when the results are read.
  threads.clear();
  std::vector<DeployResult> results;
  for (size_t i = 0; i < expanded.size(); ++i)
    results.push_back(statuses[i]->Result(expanded[i].name));
  return results;
}

}  // namespace orvo::command::projectcmd
