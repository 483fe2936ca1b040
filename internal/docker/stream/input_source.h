// Reads a descriptor the caller owns (the process's standard input, say) until it is closed
// here: Close wakes a blocked Read, and no read of the descriptor starts after Close returned,
// so the caller may close or reuse it then.
#pragma once

#include <cstddef>
#include <mutex>

namespace orvo::docker::stream {

class InputSource {
 public:
  explicit InputSource(int fd);
  ~InputSource();
  InputSource(const InputSource&) = delete;
  InputSource& operator=(const InputSource&) = delete;

  // Up to `size` bytes; 0 at the end of input or once closed. Throws orvo::Error on a failure.
  size_t Read(char* data, size_t size);
  void Close();

 private:
  int fd_;
  int wake_ = -1;  // an eventfd written by Close
  std::mutex mutex_;
  bool closed_ = false;
};

}  // namespace orvo::docker::stream
