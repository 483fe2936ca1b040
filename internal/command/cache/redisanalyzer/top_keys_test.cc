/*
 * Checks TopKeys on table cases, on the order kept among keys of equal size, and under eight
 * threads offering at once.
 */
#include "internal/command/cache/redisanalyzer/top_keys.h"

#include <gtest/gtest.h>

#include <thread>

namespace orvo::command::cachecmd::redisanalyzer {
namespace {

// The sizes of a copy, largest first.
std::vector<int64_t> Sizes(const TopKeys& top) {
  std::vector<int64_t> sizes;
  for (const LargestKey& key : top.Copy()) sizes.push_back(key.Size);
  return sizes;
}

TEST(TopKeysTest, KeepsTheFiveLargestLargestFirst) {
  struct Case {
    std::string name;
    std::vector<int64_t> offers;
    std::vector<int64_t> sizes;
  };
  // The zero case works because the floor starts at the lowest int64: five zeros enter, the floor
  // becomes 0, and the sixth zero is not above it.
  const std::vector<Case> cases = {
      {"fewer than five", {3, 9, 1}, {9, 3, 1}},
      {"as large as the fifth stays out", {100, 90, 80, 70, 60, 60}, {100, 90, 80, 70, 60}},
      {"larger than the fifth replaces it", {100, 90, 80, 70, 60, 61}, {100, 90, 80, 70, 61}},
      {"smaller than all stays out", {100, 90, 80, 70, 60, 1}, {100, 90, 80, 70, 60}},
      {"a new largest goes first", {10, 20, 30, 40, 50, 99}, {99, 50, 40, 30, 20}},
      {"zero sizes fill the list", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    TopKeys top;
    for (int64_t size : c.offers) top.Offer("k", "p", size);
    EXPECT_EQ(Sizes(top), c.sizes) << c.name;
  }
}

TEST(TopKeysTest, EqualSizesKeepTheOrderTheyEnteredIn) {
  TopKeys top;
  top.Offer("first", "p1", 50);
  top.Offer("big", "p2", 70);
  top.Offer("second", "p3", 50);
  top.Offer("third", "p4", 50);
  top.Offer("fourth", "p5", 50);
  // "late" ties with the fifth key, 50, so it stays out.
  top.Offer("late", "p6", 50);
  std::vector<std::string> names;
  for (const LargestKey& key : top.Copy()) names.push_back(key.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"big", "first", "second", "third", "fourth"}));
  EXPECT_EQ(top.Copy()[0], (LargestKey{"big", "p2", 70}));
}

TEST(TopKeysTest, ConcurrentOffersKeepTheLargest) {
  TopKeys top;
  std::vector<std::jthread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&top, t] {
      // Thread t offers i*8+t, so together the threads offer each size from 0 to 79999 once. The
      // top five, 79995 to 79999, each come from a different thread.
      for (int i = 0; i < 10000; ++i) top.Offer("k", "p", i * 8 + t);
    });
  }
  // A jthread joins when it is destroyed, so clear() waits for every thread to finish.
  threads.clear();
  EXPECT_EQ(Sizes(top), (std::vector<int64_t>{79999, 79998, 79997, 79996, 79995}));
}

}  // namespace
}  // namespace orvo::command::cachecmd::redisanalyzer
