// Tasks that run at once and stop together. The first task to fail decides the group's error
// and cancels the group: calls the other tasks have in flight end with a cancellation, and
// calls they make afterwards fail at once. Later errors are dropped.
//
//   TaskGroup group;
//   for (const auto& domain : domains) {
//     group.Go([&, domain] {
//       grpc::ClientContext context;
//       TaskGroup::Attached attached = group.Attach(context);
//       rpc::Call(*stub, &Service::Stub::Reindex, context, request);
//     });
//   }
//   group.Wait();  // joins every task, then rethrows the first error
#pragma once

#include <grpcpp/client_context.h>

#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace orvo::command::reindexcmd {

class TaskGroup {
 public:
  TaskGroup() = default;
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;
  // Joins the tasks still running.
  ~TaskGroup();

  // Keeps a call's context bound to the group while it lives.
  class Attached {
   public:
    Attached(TaskGroup& group, ::grpc::ClientContext& context);
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;
    ~Attached();

   private:
    TaskGroup& group_;
    ::grpc::ClientContext& context_;
  };

  // Starts `task` on a thread of its own; an exception it throws fails the group.
  void Go(std::function<void()> task);

  // Binds `context` to the group until the result goes: it is cancelled now when the group
  // already is, else at the moment the group fails. Attach before making the call.
  [[nodiscard]] Attached Attach(::grpc::ClientContext& context) { return {*this, context}; }

  bool cancelled() const;

  // Joins every task, then rethrows the first error; returns when none failed. Call once.
  void Wait();

 private:
  void Fail(std::exception_ptr error);

  mutable std::mutex mutex_;
  bool cancelled_ = false;
  std::exception_ptr first_error_;
  std::set<::grpc::ClientContext*> in_flight_;
  std::vector<std::thread> threads_;
};

}  // namespace orvo::command::reindexcmd
