// The tunnel a local shell reaches its data store through, run on a task of its own for the
// life of the command. When the tunnel ends by itself, the command cannot go on: the task prints
// the red "Tunnel failed: <text>" line for a failure and stops `ended()`, which the readiness
// wait and the container run watch. Destroying the task stops the tunnel and waits for it, so
// its local listener is closed when the command returns.
#pragma once

#include <atomic>
#include <functional>
#include <ostream>
#include <stop_token>
#include <thread>

namespace orvo::command::localshell {

class TunnelTask {
 public:
  // `open` blocks for the life of the tunnel and returns once its token is stopped.
  TunnelTask(std::ostream& out, std::function<void(std::stop_token)> open);
  ~TunnelTask();
  TunnelTask(const TunnelTask&) = delete;
  TunnelTask& operator=(const TunnelTask&) = delete;

  // Stops once the tunnel has ended by itself.
  std::stop_token ended() const { return ended_.get_token(); }
  // Throws "tunnel failed" when the tunnel ended by itself.
  void ThrowIfEnded() const;

 private:
  std::stop_source ended_;
  std::jthread thread_;
};

}  // namespace orvo::command::localshell
