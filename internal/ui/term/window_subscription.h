// SIGWINCH as a subscription, shared by everything in the process that follows the window size.
// One handler is installed on the first subscription and kept: it marks every live subscription
// and passes each signal on to the handler it found. A subscription owns a pipe whose read end
// (`fd()`) becomes readable once the window changed; poll it and call Clear() before reading the
// new size. Changes in between count once. Subscriptions may be made and dropped on any thread.
#pragma once

#include "internal/unique_fd.h"

namespace orvo::ui::term {

class WindowSubscription {
 public:
  // Throws orvo::Error when no pipe can be made or too many subscriptions live at once.
  WindowSubscription();
  // After it returns, the handler no longer touches this subscription's pipe.
  ~WindowSubscription();
  WindowSubscription(const WindowSubscription&) = delete;
  WindowSubscription& operator=(const WindowSubscription&) = delete;

  // Readable once the window changed after the construction or the last Clear.
  int fd() const { return read_.get(); }
  // Takes back what the changes so far wrote, so that `fd()` waits for the next one.
  void Clear();

 private:
  UniqueFd read_;
  UniqueFd write_;
  int slot_ = -1;
};

}  // namespace orvo::ui::term
