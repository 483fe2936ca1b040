#include <functional>
#include <thread>

#include "internal/docker/stream/borrowed_stream.h"
#include "internal/docker/stream/stream.h"
#include "internal/docker/stream/window_changes.h"

namespace orvo::docker::stream {
namespace {

// The failure line's stream, given back when `stop` is requested: the caller's output may be
// gone after that, while the task ends only once it notices.
struct Lent {
  Lent(std::ostream& out, std::stop_token stop)
      : stream(&out), give_back(std::move(stop), [this] { stream.TakeBack(); }) {}
  BorrowedStream stream;
  std::stop_callback<std::function<void()>> give_back;
};

}  // namespace

void MonitorTtySize(std::stop_token stop, std::shared_ptr<engine::Client> client,
                    const std::string& container_id, std::shared_ptr<Out> out) {
  // Both made here, so that no signal or stop after the return is missed.
  auto lent = std::make_shared<Lent>(out->stream(), stop);
  WindowChanges changes;
  std::thread([=]() mutable {
    while (changes.Wait(stop)) {
      const engine::ConsoleSize size = out->GetTtySize();
      try {
        client->ContainerResize(container_id, size.height, size.width);
      } catch (const std::exception& e) {
        lent->stream.Write(std::string("Error resizing terminal: ") + e.what() + "\n");
      }
    }
  }).detach();
}

}  // namespace orvo::docker::stream
