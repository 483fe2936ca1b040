/*
 * Starts every child on one detached thread made on first use: OnSpawnerThread queues a
 * packaged_task under the spawner's mutex, Serve pops and runs jobs in order, and the caller
 * blocks on the task's future for the pid or the exception.
 */
#include "testing/process/spawner_thread.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace orvo::testing_support {
namespace {

struct Spawner {
  std::mutex mutex;
  std::condition_variable queued;
  std::deque<std::packaged_task<pid_t()>> jobs;
};

void Serve(Spawner* spawner) {
  for (;;) {
    std::packaged_task<pid_t()> job;
    {
      std::unique_lock lock(spawner->mutex);
      spawner->queued.wait(lock, [&] { return !spawner->jobs.empty(); });
      job = std::move(spawner->jobs.front());
      spawner->jobs.pop_front();
    }
    job();
  }
}

std::mutex creating;
// Never destroyed: the thread serves until the process ends.
Spawner* the_spawner = nullptr;

Spawner& TheSpawner() {
  std::lock_guard lock(creating);
  if (the_spawner == nullptr) {
    static std::once_flag at_fork;
    // A forked copy of the test (a death test) has no spawner thread: it starts its own.
    std::call_once(at_fork, [] {
      // Holding creating across fork keeps a forked copy from inheriting it mid-change; that copy
      // clears the_spawner, because fork copies only the calling thread, so its next call starts a
      // new one.
      pthread_atfork([] { creating.lock(); }, [] { creating.unlock(); },
                     [] {
                       the_spawner = nullptr;
                       creating.unlock();
                     });
    });
    the_spawner = new Spawner;
    std::thread(Serve, the_spawner).detach();
  }
  return *the_spawner;
}

}  // namespace

pid_t OnSpawnerThread(const std::function<pid_t()>& start) {
  std::packaged_task<pid_t()> job(start);
  std::future<pid_t> started = job.get_future();
  Spawner& spawner = TheSpawner();
  {
    std::lock_guard lock(spawner.mutex);
    spawner.jobs.push_back(std::move(job));
  }
  spawner.queued.notify_one();
  // get also rethrows anything start threw.
  return started.get();
}

}  // namespace orvo::testing_support
