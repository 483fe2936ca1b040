// Runs a task every period on a thread of its own until stopped.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace orvo::command::cachecmd::redisanalyzer {

class Ticker {
 public:
  // The first tick comes one period after the start.
  Ticker(std::chrono::milliseconds period, std::function<void()> tick);
  // Stops and joins the thread.
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  // Returns once no tick runs and none will start; from any thread but the ticker's own.
  void Stop();

 private:
  void Loop();

  std::chrono::milliseconds period_;
  std::function<void()> tick_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopped_ = false;
  bool ticking_ = false;
  std::thread thread_;  // last: started once the rest is set up
};

}  // namespace orvo::command::cachecmd::redisanalyzer
