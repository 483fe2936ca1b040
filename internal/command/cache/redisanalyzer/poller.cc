/*
 * Keeps one epoll instance and a per-fd record of the mode each socket is watched in. Watch uses
 * that record to choose ADD for a new socket, MOD for a changed one, or no call at all for a
 * repeat. Wait turns the kernel's events into Event values carrying the caller's id, and reuses
 * its buffers from call to call. A socket should be forgotten before its number is closed and
 * reused, since watched_ would still hold its old mode.
 */
#include "internal/command/cache/redisanalyzer/poller.h"

#include <cerrno>

#include "internal/error.h"

namespace orvo::command::cachecmd::redisanalyzer {

Poller::Poller() : fd_(epoll_create1(EPOLL_CLOEXEC)), raw_(64) {
  if (!fd_) throw ErrnoError("epoll");
}

void Poller::Watch(int fd, int id, bool write) {
  // Grows the table so `fd` indexes it; the new entries start at 0, unwatched.
  if (static_cast<size_t>(fd) >= watched_.size()) watched_.resize(fd + 1, 0);
  const uint8_t mode = write ? 2 : 1;
  if (watched_[fd] == mode) return;
  epoll_event event{};
  event.events = EPOLLIN | (write ? EPOLLOUT : 0u);
  event.data.u32 = static_cast<uint32_t>(id);
  // A socket already watched in the other mode is modified, since epoll refuses a second ADD of
  // the same fd.
  const int op = watched_[fd] ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
  if (epoll_ctl(fd_.get(), op, fd, &event) != 0) throw ErrnoError("epoll_ctl");
  watched_[fd] = mode;
}

void Poller::Forget(int fd) {
  if (static_cast<size_t>(fd) < watched_.size() && watched_[fd]) {
    epoll_ctl(fd_.get(), EPOLL_CTL_DEL, fd, nullptr);
    watched_[fd] = 0;
  }
}

const std::vector<Poller::Event>& Poller::Wait(std::chrono::milliseconds limit) {
  events_.clear();
  int n = epoll_wait(fd_.get(), raw_.data(), static_cast<int>(raw_.size()),
                     static_cast<int>(limit.count()));
  // An interrupted wait gives n = -1 with EINTR; the loop below then runs zero times, so the
  // caller sees an empty list, as on a time-out.
  if (n < 0 && errno != EINTR) throw ErrnoError("epoll_wait");
  for (int i = 0; i < n; ++i) {
    const uint32_t e = raw_[i].events;
    // data.u32 carries back the id given to Watch, not the fd.
    events_.push_back({static_cast<int>(raw_[i].data.u32),
                       (e & (EPOLLIN | EPOLLERR | EPOLLHUP)) != 0, (e & EPOLLOUT) != 0});
  }
  return events_;
}

}  // namespace orvo::command::cachecmd::redisanalyzer
