// Window changes for any number of waiting tasks, each seeing that the window changed since it
// last looked. One dispatcher holds a ui::term::WindowSubscription for all of them.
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
