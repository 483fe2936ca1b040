// The children Run is waiting for, and the interrupt signals that end them: one record for the
// whole tool, so an interrupt, a scope and the tool's exit all reach every running child.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>

namespace orvo::process::detail {

struct LiveChild {
  pid_t pid = 0;          // 0 until started
  bool own_group = true;  // the child leads a process group of its own
  int wake_fd = -1;       // an eventfd the owner polls; written when an interrupt ends the child
  std::atomic<bool> interrupted = false;
};

// While any child or scope is registered, SIGINT, SIGTERM and SIGHUP (those the tool does not
// ignore) are caught. Without a scope such a signal ends every registered child through its
// owner, and once all are reaped it is raised again under the tool's previous handling. With
// scopes, it stops them and nothing else, even when it is taken up only after they are gone.

// Registers the child and runs `spawn`, recording the pid it returns, all under the one lock the
// tool's exit and interrupts take: neither can run between the start and the record, so neither
// misses a child. When `spawn` throws, the child is unregistered and the exception goes on.
// Throws orvo::Error("interrupted") while an interrupt is ending the tool, and
// orvo::Error("exiting") once the tool's exit has killed its children.
void Start(LiveChild& child, const std::function<pid_t()>& spawn);
// Waits for the started child to exit, then reaps and unregisters it at once, so that no signal
// sent here reaches a pid the system has given to someone else. Returns the wait status.
int ReapAndUnregister(LiveChild& child);

// For the owner of a child an interrupt ended: returns only when the interrupt, having taken its
// course, did not end the tool, so the owner goes on only when the tool does.
void AwaitInterrupt();

// Sends `signal` to the child's group, or to the child alone when it has none of its own.
void Signal(const LiveChild& child, int signal);

void AddScope(std::shared_ptr<std::stop_source> scope);
void RemoveScope(const std::shared_ptr<std::stop_source>& scope);

}  // namespace orvo::process::detail
