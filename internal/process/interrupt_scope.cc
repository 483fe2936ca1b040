#include "internal/process/interrupt_scope.h"

#include "internal/process/live_children.h"

namespace orvo::process {

InterruptScope::InterruptScope(std::stop_token parent)
    : source_(std::make_shared<std::stop_source>()),
      forward_(std::move(parent), [source = source_] { source->request_stop(); }) {
  detail::AddScope(source_);
}

InterruptScope::~InterruptScope() { detail::RemoveScope(source_); }

}  // namespace orvo::process
