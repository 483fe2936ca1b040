// A file descriptor with one owner, closed exactly once when the owner goes.
#pragma once

#include <utility>

namespace orvo {

class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes `fd` (may be -1, holding nothing).
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  // Closes the descriptor held (its error is lost: use Close() where it matters) and takes `fd`.
  void reset(int fd = -1);
  // Closes the descriptor held; false with errno set when closing reports an error (the
  // descriptor is gone either way).
  bool Close();

 private:
  int fd_ = -1;
};

}  // namespace orvo
