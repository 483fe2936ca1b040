/*
 * Runs the tunnel function on its own stoppable thread, prints a red line if it throws, and marks
 * the task ended when it returns without a stop request.
 */
#include "internal/command/localshell/tunnel_task.h"

#include "internal/error.h"
#include "internal/output/colored_line.h"

namespace orvo::command::localshell {

TunnelTask::TunnelTask(std::ostream& out, std::function<void(std::stop_token)> open)
    : thread_([this, &out, open = std::move(open)](std::stop_token stop) {
        try {
          open(stop);
        } catch (const std::exception& e) {
          output::ColoredLine(out, output::kRed, std::string("Tunnel failed: ") + e.what());
        }
        // A stop from the destructor does not count as the tunnel ending.
        if (!stop.stop_requested()) ended_.request_stop();
      }) {}

TunnelTask::~TunnelTask() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void TunnelTask::ThrowIfEnded() const {
  if (ended_.stop_requested()) throw Error("tunnel failed");
}

}  // namespace orvo::command::localshell
