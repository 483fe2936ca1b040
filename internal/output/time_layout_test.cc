/*
 * Checks FormatTime against expected text for the tool's own layouts, user layouts, fractions,
 * plain text, and times at or past the edges of both input types. Each case builds a Timestamp
 * with At and compares the result with a fixed string. The chrono overload is checked on its own
 * and against the Timestamp that holds the same moment.
 */
#include "internal/output/time_layout.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvo::output {
namespace {

// 2024-03-05 14:07:09 UTC, a Tuesday, the 65th day of a leap year.
constexpr int64_t kMarch5 = 1709647629;

// Most cases leave nanos at its default of 0 and give only whole seconds.
google::protobuf::Timestamp At(int64_t seconds, int32_t nanos = 0) {
  google::protobuf::Timestamp time;
  time.set_seconds(seconds);
  time.set_nanos(nanos);
  return time;
}

TEST(FormatTime, Layouts) {
  struct Case {
    int64_t seconds;
    int32_t nanos;
    std::string_view layout;
    std::string want;
  };
  // Fraction example: 500,000,000 nanos under kLongTime's ".999999999" gives ".500000000", and
  // dropping trailing zeros leaves ".5". The ten-zero run prints only nine digits. In ".0001" the
  // zeros are followed by a digit, so they are no fraction: "." and "00" stay as text and "01" is
  // the month, 3. 1704069000 is 00:30 on 1 January 2024, and hour 0 reads 12 on a 12-hour clock.
  // 1709164800 is 29 February 2024, which is day 31+29 = 060.
  const Case cases[] = {
      // The tool's own layouts.
      {kMarch5, 0, kTableTime, "05 Mar 24 14:07 UTC"},
      {0, 0, kTableTime, "01 Jan 70 00:00 UTC"},
      {kMarch5, 0, kSnapshotTime, "Mar  5 14:07:09"},
      {kMarch5 + 86400 * 10, 0, kSnapshotTime, "Mar 15 14:07:09"},
      {kMarch5, 0, kLongTime, "2024-03-05 14:07:09 +0000 UTC"},
      {kMarch5, 500'000'000, kLongTime, "2024-03-05 14:07:09.5 +0000 UTC"},
      {kMarch5, 123'456'789, kLongTime, "2024-03-05 14:07:09.123456789 +0000 UTC"},
      {kMarch5, 1, kLongTime, "2024-03-05 14:07:09.000000001 +0000 UTC"},
      {-62135596800, 0, kLongTime, "0001-01-01 00:00:00 +0000 UTC"},
      {kMarch5, 0, kDateTime, "2024-03-05 14:07:09"},
      {0, 0, kDateTime, "1970-01-01 00:00:00"},
      // Layouts a user may give.
      {kMarch5, 0, "Monday, January 2 2006 3:04:05 PM", "Tuesday, March 5 2024 2:07:09 PM"},
      {kMarch5, 0, "Mon Jan _2 15:04:05 MST 2006", "Tue Mar  5 14:07:09 UTC 2024"},
      {kMarch5, 0, "2006-01-02T15:04:05Z07:00", "2024-03-05T14:07:09Z"},
      {kMarch5, 5'000'000, "2006-01-02T15:04:05.000Z07:00", "2024-03-05T14:07:09.005Z"},
      {kMarch5, 0, "1/2/06 03:04:05 pm", "3/5/24 02:07:09 pm"},
      {1704069000, 0, "3:04 PM, 03:04 pm", "12:30 AM, 12:30 am"},
      {kMarch5, 0, "-07:00 -0700 -07 -070000 -07:00:00", "+00:00 +0000 +00 +000000 +00:00:00"},
      {kMarch5, 0, "Z07 Z0700 Z070000 Z07:00 Z07:00:00", "Z Z Z Z Z"},
      {kMarch5, 0, "002|__2|_2|2|02", "065| 65| 5|5|05"},
      {kMarch5, 0, "4 5 04 05 15", "7 9 07 09 14"},
      {1709164800, 0, "Monday 02 Jan 002", "Thursday 29 Feb 060"},
      // Fractions: fixed digits, trimmed digits, comma, and a run that is part of a number.
      {kMarch5, 120'000'000, "05.999|05.000|05,00|05.0000000000",
       "09.12|09.120|09,12|09.120000000"},
      {kMarch5, 0, "05.999|05,999", "09|09"},
      {kMarch5, 50, "05.9|05.0", "09|09.0"},
      {kMarch5, 0, ".0001", ".0003"},
      // Plain text stays: words that only start like an element, and an underscore before a year.
      {kMarch5, 0, "Janet Monsoon", "Janet Monsoon"},
      {kMarch5, 0, "_2006 at Jan.", "_2024 at Mar."},
      {kMarch5, 0, "", ""},
      // Before 1970, and the first and last moments a timestamp may hold.
      {-1, 0, kDateTime, "1969-12-31 23:59:59"},
      {-62135596800, 0, "Monday 002", "Monday 001"},
      {253402300799, 999'999'999, kLongTime, "9999-12-31 23:59:59.999999999 +0000 UTC"},
  };
  // The failure message names the seconds, nanos and layout, so a failing row can be found in the
  // table.
  for (const Case& c : cases) {
    EXPECT_EQ(FormatTime(At(c.seconds, c.nanos), c.layout), c.want)
        << c.seconds << "." << c.nanos << " by \"" << c.layout << "\"";
  }
}

// Every bad Timestamp is tried under three different layouts to show that the error text ignores
// the layout. 253402300800 is the first second of the year 10000, and -62135596801 is one second
// before year 1.
TEST(FormatTime, ShowsATimestampOutOfRangeByItsFields) {
  // Binary answers check no range: any seconds and nanos can arrive.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const struct {
    int64_t seconds;
    int32_t nanos;
    std::string want;
  } cases[] = {
      {kMax, 0, "time out of range (seconds 9223372036854775807, nanos 0)"},
      {kMin, 0, "time out of range (seconds -9223372036854775808, nanos 0)"},
      {kMax, 999'999'999, "time out of range (seconds 9223372036854775807, nanos 999999999)"},
      {kMarch5, 1'000'000'000, "time out of range (seconds 1709647629, nanos 1000000000)"},
      {kMarch5, -1, "time out of range (seconds 1709647629, nanos -1)"},
      {kMarch5, std::numeric_limits<int32_t>::min(),
       "time out of range (seconds 1709647629, nanos -2147483648)"},
      {253402300800, 0, "time out of range (seconds 253402300800, nanos 0)"},  // year 10000
      {-62135596801, 0, "time out of range (seconds -62135596801, nanos 0)"},  // year 0
  };
  for (const auto& c : cases) {
    // The same expected string must come out for every layout.
    for (std::string_view layout : {kTableTime, kLongTime, kDateTime}) {
      EXPECT_EQ(FormatTime(At(c.seconds, c.nanos), layout), c.want) << layout;
    }
    // An empty layout gives empty text even for a bad time, so the empty-layout result comes
    // before the range check.
    EXPECT_EQ(FormatTime(At(c.seconds, c.nanos), ""), "");
  }
}

// 250 ms as a time point reads ".25", like a Timestamp with 250,000,000 nanos.
TEST(FormatTime, TimePointReadsLikeItsTimestamp) {
  const auto point = std::chrono::system_clock::time_point(std::chrono::seconds(kMarch5)) +
                     std::chrono::milliseconds(250);
  EXPECT_EQ(FormatTime(point, kLongTime), "2024-03-05 14:07:09.25 +0000 UTC");
  EXPECT_EQ(FormatTime(point, kLongTime), FormatTime(At(kMarch5, 250'000'000), kLongTime));
}

// The expected years show a clock that counts int64 nanoseconds. Its minimum, -9223372036854775808
// ns, is floored to second -9223372037 with 145224192 nanos counted up from it. That second lies
// below the clock's range, so the split cannot be held in the clock's own type.
TEST(FormatTime, TimePointsAtTheClocksEnds) {
  using Point = std::chrono::system_clock::time_point;
  const std::pair<Point, std::string> cases[] = {
      {Point::min(), "1677-09-21 00:12:43.145224192 +0000 UTC"},
      // The last of the clock's first 0.855 s, whose second does not fit the clock.
      {Point::min() + std::chrono::nanoseconds(854'775'807),
       "1677-09-21 00:12:43.999999999 +0000 UTC"},
      {Point::max(), "2262-04-11 23:47:16.854775807 +0000 UTC"},
  };
  // Point::max() splits as 9223372036 s plus 854775807 ns.
  for (const auto& [point, want] : cases) EXPECT_EQ(FormatTime(point, kLongTime), want);
}

}  // namespace
}  // namespace orvo::output
