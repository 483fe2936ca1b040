// Counts outstanding tasks; Wait returns once all of them are done.
#pragma once

#include <condition_variable>
#include <mutex>

namespace orvo::ui::term {

class WaitGroup {
 public:
  void Add(int count = 1) {
    std::lock_guard lock(mutex_);
    count_ += count;
  }
  void Done() {
    std::lock_guard lock(mutex_);
    if (--count_ <= 0) changed_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return count_ <= 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

}  // namespace orvo::ui::term
