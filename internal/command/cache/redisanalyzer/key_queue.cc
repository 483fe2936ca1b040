/*
 * A ring of key slots under one mutex with two condition variables: Push waits for room, and Pop
 * waits for a key or for Close.
 */
#include "internal/command/cache/redisanalyzer/key_queue.h"

namespace orvo::command::cachecmd::redisanalyzer {

KeyQueue::KeyQueue(size_t capacity) : slots_(capacity) {}

void KeyQueue::Push(std::string_view key) {
  std::unique_lock lock(mutex_);
  not_full_.wait(lock, [this] { return size_ < slots_.size(); });
  // With capacity 4, head 3 and size 2, the key goes into slot (3 + 2) % 4 = 1.
  slots_[(head_ + size_) % slots_.size()].assign(key);
  ++size_;
  lock.unlock();
  not_empty_.notify_one();
}

bool KeyQueue::Pop(std::string& key) {
  std::unique_lock lock(mutex_);
  not_empty_.wait(lock, [this] { return size_ > 0 || closed_; });
  // This is reached only when the queue is closed and empty, so keys queued before Close are still
  // handed out.
  if (size_ == 0) return false;
  key.swap(slots_[head_]);
  head_ = (head_ + 1) % slots_.size();
  --size_;
  lock.unlock();
  not_full_.notify_one();
  return true;
}

void KeyQueue::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  not_empty_.notify_all();
}

}  // namespace orvo::command::cachecmd::redisanalyzer
