// For a command that handles interrupts itself: while a scope lives, SIGINT, SIGTERM and SIGHUP
// stop its token instead of ending the tool, and the command goes on with what follows.
//
//   process::InterruptScope interrupts(ctx_stop);
//   process::Run(service, interrupts.token());  // Ctrl+C ends the service, not the tool
//   AskWhetherToStopTheDependencies();
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace orvo::process {

class InterruptScope {
 public:
  // The token also stops when `parent` does. With `first_only`, the scope steps aside once its
  // token has stopped: a further interrupt takes its usual course and ends the tool.
  explicit InterruptScope(std::stop_token parent = {}, bool first_only = false);
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

  std::stop_token token() const { return source_->get_token(); }

 private:
  std::shared_ptr<std::stop_source> source_;
  std::stop_callback<std::function<void()>> forward_;
  std::optional<std::stop_callback<std::function<void()>>> step_aside_;
};

}  // namespace orvo::process
