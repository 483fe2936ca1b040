// Reads a descriptor the caller owns (the process's standard input, say) until it is closed
// here: Close wakes a blocked Read, and no read of the descriptor starts after Close returned,
// so the caller may close or reuse it then.
#pragma once

#include <cstddef>
#include <mutex>

#include "internal/unique_fd.h"

namespace orvo::docker::stream {

class InputSource {
 public:
  explicit InputSource(int fd);

  // Up to `size` bytes; 0 at the end of input or once closed. Throws orvo::Error on a failure.
  size_t Read(char* data, size_t size);
  void Close();

 private:
  int fd_;
  UniqueFd wake_;  // an eventfd written by Close
  std::mutex mutex_;
  bool closed_ = false;
};

}  // namespace orvo::docker::stream
