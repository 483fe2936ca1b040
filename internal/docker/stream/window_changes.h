// SIGWINCH as a subscription: any number of subscribers beside the process's other handlers,
// each seeing that the window changed since it last looked. The signal handler, installed on the
// first subscription and kept, passes each signal on to the handler it found.
#pragma once

#include <cstdint>
#include <stop_token>

namespace orvo::docker::stream {

class WindowChanges {
 public:
  WindowChanges();

  // Waits until the window changed after the construction or the last Wait; changes in between
  // count once. False once `stop` is requested.
  bool Wait(std::stop_token stop);

 private:
  uint64_t seen_;
};

}  // namespace orvo::docker::stream
