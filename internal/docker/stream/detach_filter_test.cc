/*
 * Feeds each case's reads to one filter in order and stops at the first read that detaches; Finish
 * is called only when no detach came, so held bytes count as passed.
 */
#include "internal/docker/stream/detach_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvo::docker::stream {
namespace {

struct DetachCase {
  std::string name;
  std::vector<std::string> reads;
  std::string passed;  // what reached the container, the held bytes at the end included
  bool detached;
};

TEST(DetachFilterTest, Cases) {
  // In "ctrl-p twice, then ctrl-q", the second ctrl-p releases the first as plain input and then
  // begins the sequence itself, so "\x10" passes and the run detaches.
  const std::vector<DetachCase> cases = {
      {"plain text", {"ls -l\r"}, "ls -l\r", false},
      {"sequence alone", {"\x10\x11"}, "", true},
      {"sequence at the start", {"\x10\x11rest"}, "", true},
      {"sequence at the end", {"abc\x10\x11"}, "abc", true},
      {"bytes after it dropped",
       {"ab\x10\x11"
        "cd",
        "ef"},
       "ab",
       true},
      {"split across reads", {"ab\x10", "\x11"}, "ab", true},
      {"split, then more",
       {"\x10",
        "\x11"
        "after"},
       "",
       true},
      {"ctrl-p then another key", {"\x10x"}, "\x10x", false},
      {"broken across reads", {"\x10", "x"}, "\x10x", false},
      {"ctrl-q alone", {"\x11"}, "\x11", false},
      {"ctrl-p twice, then ctrl-q", {"\x10\x10\x11"}, "\x10", true},
      {"ctrl-p at the end of input", {"abc\x10"}, "abc\x10", false},
      {"ctrl-p in a read of its own at the end", {"abc", "\x10"}, "abc\x10", false},
      {"empty reads", {"", "\x10", "", "\x11"}, "", true},
  };
  for (const DetachCase& c : cases) {
    DetachFilter filter;
    std::string passed;
    bool detached = false;
    for (const std::string& read : c.reads) {
      const DetachFilter::Result result = filter.Filter(read);
      passed += result.pass;
      if (result.detached) {
        detached = true;
        break;
      }
    }
    // After a detach the filter holds nothing and later bytes are dropped, so Finish applies only
    // to input that ended undetached.
    if (!detached) passed += filter.Finish();
    EXPECT_EQ(passed, c.passed) << c.name;
    EXPECT_EQ(detached, c.detached) << c.name;
  }
}

}  // namespace
}  // namespace orvo::docker::stream
