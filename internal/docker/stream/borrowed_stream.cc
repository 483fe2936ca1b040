/*
 * Write and TakeBack share one mutex, so TakeBack waits for a running write and any later write
 * finds no stream.
 */
#include "internal/docker/stream/borrowed_stream.h"

namespace orvo::docker::stream {

void BorrowedStream::Write(std::string_view data) {
  std::lock_guard lock(mutex_);
  if (stream_ == nullptr) return;
  stream_->write(data.data(), static_cast<std::streamsize>(data.size()));
  stream_->flush();
}

void BorrowedStream::TakeBack() {
  std::lock_guard lock(mutex_);
  stream_ = nullptr;
}

}  // namespace orvo::docker::stream
