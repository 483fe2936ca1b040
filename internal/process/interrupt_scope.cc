/*
 * Registers a shared stop source with the tool-wide interrupt record until destruction, so caught
 * interrupts stop it. A parent's stop is forwarded into it, and with first_only its first stop
 * unregisters it early.
 */
#include "internal/process/interrupt_scope.h"

#include "internal/process/live_children.h"

namespace orvo::process {

InterruptScope::InterruptScope(std::stop_token parent, bool first_only)
    : source_(std::make_shared<std::stop_source>()),
      forward_(std::move(parent), [source = source_] { source->request_stop(); }) {
  detail::AddScope(source_);
  if (first_only) {
    std::weak_ptr<std::stop_source> weak = source_;
    step_aside_.emplace(source_->get_token(), [weak] {
      if (auto source = weak.lock()) detail::RemoveScope(source);
    });
  }
}

InterruptScope::~InterruptScope() { detail::RemoveScope(source_); }

}  // namespace orvo::process
