// The bounded hand-over of key names from the scan to the workers. Its slots keep their
// buffers: a key is copied into a slot and swapped out of it, so that after the first few
// thousand keys no key costs an allocation.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::command::cachecmd::redisanalyzer {

class KeyQueue {
 public:
  explicit KeyQueue(size_t capacity);

  // Adds a key at the end, waiting while the queue is full. Not after Close.
  void Push(std::string_view key);
  // Takes the first key into `key` (whose buffer the queue keeps in exchange), waiting while the
  // queue is empty and open; false once it is closed and empty.
  bool Pop(std::string& key);
  // No more keys come: takers finish what is queued and then get false.
  void Close();

 private:
  std::mutex mutex_;
  std::condition_variable not_full_;
  std::condition_variable not_empty_;
  std::vector<std::string> slots_;
  size_t head_ = 0;  // the first queued slot
  size_t size_ = 0;
  bool closed_ = false;
};

}  // namespace orvo::command::cachecmd::redisanalyzer
