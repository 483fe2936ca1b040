/*
 * Tests TaskGroup: Wait joins every task started with Go and rethrows only the first error, and a
 * group with no tasks waits without throwing.
 */
#include "internal/command/reindex/task_group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace orvo::command::reindexcmd {
namespace {

TEST(TaskGroupTest, WaitsForEveryTaskAndKeepsOnlyTheFirstError) {
  TaskGroup group;
  std::atomic<int> ran = 0;
  std::atomic<bool> first_failed = false;
  group.Go([&] {
    ++ran;
    first_failed = true;
    throw std::runtime_error("first");
  });
  // This task throws only after the first task has failed and the group reports cancelled, so its
  // error must lose to "first".
  group.Go([&] {
    while (!first_failed) std::this_thread::yield();
    while (!group.cancelled()) std::this_thread::yield();
    ++ran;
    throw std::runtime_error("second");
  });
  group.Go([&] { ++ran; });
  try {
    group.Wait();
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "first");
  }
  EXPECT_EQ(ran, 3);
}

TEST(TaskGroupTest, SucceedsWithoutTasks) {
  TaskGroup group;
  EXPECT_NO_THROW(group.Wait());
}

}  // namespace
}  // namespace orvo::command::reindexcmd
