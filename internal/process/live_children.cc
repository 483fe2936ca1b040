#include "internal/process/live_children.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "internal/error.h"

namespace orvo::process::detail {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kSignalCount = std::size(kSignals);

// Written by the signal handler, read by the watcher thread.
int signal_pipe[2] = {-1, -1};

// Odd while scopes are registered, one more each time the first comes or the last goes. The
// watcher may read a signal only after its scopes are gone (a supervisor that signals the tool
// and then its group sends two at once): caught in their time, it is theirs all the same.
std::atomic<uint32_t> scope_generation = 0;
static_assert(std::atomic<uint32_t>::is_always_lock_free, "read by the signal handler");

bool InScopes(uint32_t generation) { return generation % 2 == 1; }

struct Caught {
  uint32_t signal_number;
  uint32_t scope_generation;
};

void OnSignal(int signal_number) {
  const int saved = errno;
  const Caught caught{static_cast<uint32_t>(signal_number), scope_generation.load()};
  // Non-blocking: with the pipe full, a signal of the same burst is already on its way. A write
  // this small is never split, so the watcher reads whole records.
  [[maybe_unused]] ssize_t ignored = write(signal_pipe[1], &caught, sizeof caught);
  errno = saved;
}

struct Hub {
  std::mutex mutex;
  std::condition_variable idle;     // the last child is gone
  std::condition_variable handled;  // an interrupt took its course and the tool goes on
  std::set<LiveChild*> children;
  std::set<std::shared_ptr<std::stop_source>> scopes;
  bool ending = false;   // an interrupt waits for the children, then ends the tool
  bool exiting = false;  // the exit hook killed the children; no more may start
  bool caught[kSignalCount] = {};
  struct sigaction previous[kSignalCount] = {};
  bool started = false;  // the pipe, the watcher and the exit hook exist
};

// Never destroyed: children may still run in other threads while the tool exits.
Hub& TheHub() {
  static Hub* hub = new Hub;
  return *hub;
}

void KillAllAtExit() {
  Hub& hub = TheHub();
  std::lock_guard lock(hub.mutex);
  hub.exiting = true;
  for (LiveChild* child : hub.children) Signal(*child, SIGKILL);
}

void EndTheTool(const Caught& caught) {
  Hub& hub = TheHub();
  std::vector<std::shared_ptr<std::stop_source>> scopes;
  {
    std::unique_lock lock(hub.mutex);
    // Its scopes were stopped and have ended since; the tool goes on past them.
    if (InScopes(caught.scope_generation) && caught.scope_generation != scope_generation) return;
    if (hub.scopes.empty()) {
      hub.ending = true;
      for (LiveChild* child : hub.children) {
        child->interrupted = true;
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = write(child->wake_fd, &one, sizeof one);
      }
      // The owners end their children; the last one to go restores the previous handling.
      hub.idle.wait(lock, [&] { return hub.children.empty(); });
    } else {
      scopes.assign(hub.scopes.begin(), hub.scopes.end());
    }
  }
  if (!scopes.empty()) {
    // Outside the lock: a stop callback may start or end children.
    for (auto& scope : scopes) scope->request_stop();
    return;
  }
  raise(static_cast<int>(caught.signal_number));
  // Still here: the previous handling did not end the tool.
  std::lock_guard lock(hub.mutex);
  hub.ending = false;
  hub.handled.notify_all();
}

void Watch() {
  // Raising a signal here must reach the default action, whatever mask this thread inherited.
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal_number : kSignals) sigaddset(&signals, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
  for (;;) {
    Caught caught{};
    const ssize_t n = read(signal_pipe[0], &caught, sizeof caught);
    if (n == sizeof caught) EndTheTool(caught);
    if (n < 0 && errno != EINTR) return;
  }
}

bool Registered(const Hub& hub) { return !hub.children.empty() || !hub.scopes.empty(); }

// Called with the lock held, before the first child or scope is added.
void Catch(Hub& hub) {
  if (Registered(hub)) return;
  if (!hub.started) {
    if (pipe2(signal_pipe, O_CLOEXEC) != 0) throw ErrnoError("interrupt pipe");
    fcntl(signal_pipe[1], F_SETFL, O_NONBLOCK);
    std::thread(Watch).detach();
    std::atexit(KillAllAtExit);
    hub.started = true;
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kSignalCount; ++i) {
    sigaction(kSignals[i], nullptr, &hub.previous[i]);
    // An ignored signal stays ignored (a tool started under nohup, say).
    hub.caught[i] = hub.previous[i].sa_handler != SIG_IGN;
    if (hub.caught[i]) sigaction(kSignals[i], &action, nullptr);
  }
}

// Called with the lock held, after the last child or scope is gone.
void Release(Hub& hub) {
  if (Registered(hub)) return;
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (hub.caught[i]) sigaction(kSignals[i], &hub.previous[i], nullptr);
    hub.caught[i] = false;
  }
}

// Called with the lock held.
void Remove(Hub& hub, LiveChild& child) {
  hub.children.erase(&child);
  if (hub.children.empty()) hub.idle.notify_all();
  Release(hub);
}

}  // namespace

void Start(LiveChild& child, const std::function<pid_t()>& spawn) {
  Hub& hub = TheHub();
  std::lock_guard lock(hub.mutex);
  if (hub.ending) throw Error("interrupted");
  if (hub.exiting) throw Error("exiting");
  Catch(hub);
  hub.children.insert(&child);
  try {
    child.pid = spawn();
  } catch (...) {
    Remove(hub, child);
    throw;
  }
}

int ReapAndUnregister(LiveChild& child) {
  siginfo_t info;
  // Waits without reaping, so the pid stays the child's while others may still signal it.
  while (waitid(P_PID, child.pid, &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  Hub& hub = TheHub();
  std::lock_guard lock(hub.mutex);
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  child.pid = 0;
  Remove(hub, child);
  return status;
}

void AwaitInterrupt() {
  Hub& hub = TheHub();
  std::unique_lock lock(hub.mutex);
  hub.handled.wait(lock, [&] { return !hub.ending; });
}

void Signal(const LiveChild& child, int signal) {
  if (child.pid <= 0) return;
  kill(child.own_group ? -child.pid : child.pid, signal);
}

void AddScope(std::shared_ptr<std::stop_source> scope) {
  Hub& hub = TheHub();
  std::lock_guard lock(hub.mutex);
  Catch(hub);
  if (hub.scopes.empty()) ++scope_generation;
  hub.scopes.insert(std::move(scope));
}

void RemoveScope(const std::shared_ptr<std::stop_source>& scope) {
  Hub& hub = TheHub();
  std::lock_guard lock(hub.mutex);
  if (hub.scopes.erase(scope) != 0 && hub.scopes.empty()) ++scope_generation;
  Release(hub);
}

}  // namespace orvo::process::detail
