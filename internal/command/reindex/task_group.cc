#include "internal/command/reindex/task_group.h"

namespace orvo::command::reindexcmd {

TaskGroup::Attached::Attached(TaskGroup& group, ::grpc::ClientContext& context)
    : group_(group), context_(context) {
  std::lock_guard lock(group_.mutex_);
  // A context cancelled before its call starts makes that call fail at once.
  if (group_.cancelled_) context_.TryCancel();
  group_.in_flight_.insert(&context_);
}

TaskGroup::Attached::~Attached() {
  std::lock_guard lock(group_.mutex_);
  group_.in_flight_.erase(&context_);
}

TaskGroup::~TaskGroup() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void TaskGroup::Go(std::function<void()> task) {
  threads_.emplace_back([this, task = std::move(task)] {
    try {
      task();
    } catch (...) {
      Fail(std::current_exception());
    }
  });
}

bool TaskGroup::cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void TaskGroup::Fail(std::exception_ptr error) {
  std::lock_guard lock(mutex_);
  if (cancelled_) return;
  cancelled_ = true;
  first_error_ = std::move(error);
  // Under the lock: a context leaves the set before its owner destroys it.
  for (::grpc::ClientContext* context : in_flight_) context->TryCancel();
}

void TaskGroup::Wait() {
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  if (first_error_) std::rethrow_exception(first_error_);
}

}  // namespace orvo::command::reindexcmd
