// Reads a terminal's keys, mouse reports and window-size changes on a thread of its own.
#pragma once

#include <functional>
#include <string>
#include <thread>

#include "internal/ui/term/keys.h"
#include "internal/ui/term/window_subscription.h"
#include "internal/unique_fd.h"

namespace orvo::ui::term {

class InputReader {
 public:
  struct Events {
    std::function<void(Key)> key;
    std::function<void(MouseMsg)> mouse;
    std::function<void()> resize;          // SIGWINCH arrived
    std::function<void(std::string)> end;  // the input ended or failed; no event follows
  };

  // Starts reading `input_fd`. Only one reader may exist at a time.
  InputReader(int input_fd, Events events);
  // Stops the thread and waits for it; no event is delivered afterwards.
  ~InputReader();
  InputReader(const InputReader&) = delete;
  InputReader& operator=(const InputReader&) = delete;

 private:
  void Loop();

  int input_fd_;
  Events events_;
  WindowSubscription window_;
  UniqueFd stop_read_;
  UniqueFd stop_write_;
  std::thread thread_;
};

}  // namespace orvo::ui::term
