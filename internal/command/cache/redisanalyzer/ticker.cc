/*
 * One thread runs the loop. mutex_ and changed_ guard stopped_ and ticking_, which Stop and Loop
 * use to agree that no tick is running once Stop returns.
 */
#include "internal/command/cache/redisanalyzer/ticker.h"

namespace orvo::command::cachecmd::redisanalyzer {

Ticker::Ticker(std::chrono::milliseconds period, std::function<void()> tick)
    : period_(period), tick_(std::move(tick)), thread_([this] { Loop(); }) {}

Ticker::~Ticker() {
  Stop();
  thread_.join();
}

void Ticker::Stop() {
  std::unique_lock lock(mutex_);
  stopped_ = true;
  changed_.notify_all();
  // Waits out a tick already in progress. The loop checks stopped_ under the lock before it starts
  // another.
  changed_.wait(lock, [this] { return !ticking_; });
}

void Ticker::Loop() {
  std::unique_lock lock(mutex_);
  auto next = std::chrono::steady_clock::now() + period_;
  while (!changed_.wait_until(lock, next, [this] { return stopped_; })) {
    ticking_ = true;
    lock.unlock();
    tick_();
    lock.lock();
    ticking_ = false;
    changed_.notify_all();
    // `next` advances by whole periods from the start, so ticks do not drift. A tick longer than a
    // period leaves `next` in the past, and the next tick then runs at once.
    next += period_;
  }
}

}  // namespace orvo::command::cachecmd::redisanalyzer
