// Readiness of a few sockets for one event loop (epoll), each known by a number of its own.
#pragma once

#include <sys/epoll.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "internal/unique_fd.h"

namespace orvo::command::cachecmd::redisanalyzer {

class Poller {
 public:
  // Throws orvo::Error when the system refuses.
  Poller();
  Poller(const Poller&) = delete;
  Poller& operator=(const Poller&) = delete;

  // Watches `fd` for input, and for room to write when `write` is set; again to change that
  // (a call that changes nothing costs no system call).
  void Watch(int fd, int id, bool write);
  void Forget(int fd);

  struct Event {
    int id;
    bool readable;  // also set on errors and hang-ups: the read tells which
    bool writable;
  };
  // The sockets ready now, waiting up to `limit` for the first.
  const std::vector<Event>& Wait(std::chrono::milliseconds limit);

 private:
  UniqueFd fd_;
  std::vector<uint8_t> watched_;  // by fd: 0 unwatched, 1 for input, 2 also for writing
  std::vector<epoll_event> raw_;
  std::vector<Event> events_;
};

}  // namespace orvo::command::cachecmd::redisanalyzer
