#include "internal/docker/stream/window_changes.h"

#include <poll.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "internal/ui/term/window_subscription.h"

namespace orvo::docker::stream {
namespace {

struct Hub {
  std::mutex mutex;
  std::condition_variable_any changed;
  uint64_t generation = 0;
  ui::term::WindowSubscription window;
};

// Never destroyed: the dispatcher runs until the process ends.
Hub& TheHub() {
  static Hub* hub = [] {
    auto* created = new Hub;
    std::thread([created] {
      for (;;) {
        pollfd ready{created->window.fd(), POLLIN, 0};
        if (poll(&ready, 1, -1) < 0) {
          if (errno == EINTR) continue;
          return;
        }
        created->window.Clear();
        {
          std::lock_guard lock(created->mutex);
          ++created->generation;
        }
        created->changed.notify_all();
      }
    }).detach();
    return created;
  }();
  return *hub;
}

}  // namespace

WindowChanges::WindowChanges() {
  Hub& hub = TheHub();
  std::lock_guard lock(hub.mutex);
  seen_ = hub.generation;
}

bool WindowChanges::Wait(std::stop_token stop) {
  Hub& hub = TheHub();
  std::unique_lock lock(hub.mutex);
  hub.changed.wait(lock, stop, [&] { return hub.generation != seen_; });
  // A change that came with the stop is not reported: after the stop nothing more happens.
  if (stop.stop_requested()) return false;
  seen_ = hub.generation;
  return true;
}

}  // namespace orvo::docker::stream
