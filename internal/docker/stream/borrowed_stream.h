// A caller's output stream lent to a task that may outlive the call: the task writes through
// here until the caller takes the stream back, and never touches it afterwards.
#pragma once

#include <mutex>
#include <ostream>
#include <string_view>

namespace orvo::docker::stream {

class BorrowedStream {
 public:
  explicit BorrowedStream(std::ostream* stream) : present_(stream != nullptr), stream_(stream) {}

  bool present() const { return present_; }
  // Writes and flushes, unless the stream is absent or was taken back.
  void Write(std::string_view data);
  // Once this returns, no write is running or will start.
  void TakeBack();

 private:
  const bool present_;
  std::mutex mutex_;
  std::ostream* stream_;
};

}  // namespace orvo::docker::stream
