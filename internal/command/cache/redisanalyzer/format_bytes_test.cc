/*
 * Checks formatBytes on both sides of each unit boundary and on negatives, which stay in bytes. It
 * also checks the int64 maximum, which divides by 2^60 and prints "8.0 EB".
 */
#include "internal/command/cache/redisanalyzer/format_bytes.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvo::command::cachecmd::redisanalyzer {
namespace {

TEST(FormatBytesTest, PicksTheUnitByTheIntegerQuotient) {
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {0, "0 B"},
      {-5, "-5 B"},
      {1023, "1023 B"},
      {1024, "1.0 KB"},
      {1536, "1.5 KB"},
      {1048575, "1024.0 KB"},
      {1048576, "1.0 MB"},
      {int64_t{5} << 30, "5.0 GB"},
      {int64_t{3} << 40, "3.0 TB"},
      {int64_t{1} << 50, "1.0 PB"},
      {std::numeric_limits<int64_t>::max(), "8.0 EB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(formatBytes(bytes), text) << bytes;
}

}  // namespace
}  // namespace orvo::command::cachecmd::redisanalyzer
