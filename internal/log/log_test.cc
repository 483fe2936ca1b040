/*
 * Tests the record text that FormatRecord builds (layout, quoting of values, level labels), level
 * filtering in a Logger that writes to a string stream, swapping the global logger with Install
 * while other threads log, and FormatDuration. Body cuts off the leading dimmed time, so the
 * expected texts do not depend on the clock.
 */
#include "internal/log/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "internal/log/duration.h"

namespace orvo::log {
namespace {

// kF opens the dimmed style of the time and of each key, and kR ends it; both are four bytes long,
// which Body and the length check count on.
constexpr const char* kF = "\x1b[2m";
constexpr const char* kR = "\x1b[0m";

std::string Body(const std::string& line) {
  // Drops the dimmed time and the blank behind it.
  return line.substr(line.find(kR) + 4 + 1);
}

TEST(Log, RecordLayout) {
  auto line = FormatRecord(std::chrono::system_clock::now(), Level::kDebug, "gRPC call completed",
                           {{"method", "InstanceService.Get"},
                            {"duration", std::chrono::microseconds(1500)},
                            {"result_count", 3}});
  EXPECT_EQ(line.substr(0, 4), kF);
  // Before the body come the dim opening (4), an eight-character time (8), the reset (4) and one
  // blank (1).
  EXPECT_EQ(line.size() - Body(line).size(), 4 + 8 + 4 + 1);
  // The debug label is uncoloured, each key with its '=' is dimmed, values stay plain, and 1500
  // microseconds read as 1.5ms.
  EXPECT_EQ(Body(line), std::string("DBG gRPC call completed ") + kF + "method=" + kR +
                            "InstanceService.Get " + kF + "duration=" + kR + "1.5ms " + kF +
                            "result_count=" + kR + "3");
}

struct QuoteCase {
  std::string value;
  std::string want;
};

TEST(Log, StringQuoting) {
  // A value is quoted when it is empty or holds a blank, '=' or '"'. Control characters, DEL, the
  // C1 control U+009B and an invalid byte are escaped inside the quotes, while valid non-ASCII
  // letters stay bare.
  const QuoteCase cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"k=v", "\"k=v\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"line\nbreak", "\"line\\nbreak\""},
      {"bell\x07", "\"bell\\a\""},
      {"title\x1b]0;x\x07", "\"title\\x1b]0;x\\a\""},
      {"csi\xc2\x9b"
       "2J",
       "\"csi\\u009b2J\""},
      {"broken\x80", "\"broken\\x80\""},
      {"del\x7f", "\"del\\x7f\""},
      {"ünïcode", "ünïcode"},
  };
  for (const auto& c : cases) {
    auto line = FormatRecord({}, Level::kDebug, "m", {{"k", c.value}});
    EXPECT_EQ(Body(line), std::string("DBG m ") + kF + "k=" + kR + c.want) << c.value;
  }
}

TEST(Log, LevelTexts) {
  EXPECT_EQ(Body(FormatRecord({}, Level::kInfo, "m", {})), "\x1b[92mINF\x1b[0m m");
  EXPECT_EQ(Body(FormatRecord({}, Level::kWarn, "m", {})), "\x1b[93mWRN\x1b[0m m");
  EXPECT_EQ(Body(FormatRecord({}, Level::kError, "m", {})), "\x1b[91mERR\x1b[0m m");
}

TEST(Log, MinimumLevelFilters) {
  std::ostringstream out;
  Logger logger(out, Level::kWarn);
  logger.Log(Level::kDebug, "hidden");
  logger.Log(Level::kWarn, "shown");
  EXPECT_EQ(out.str().find("hidden"), std::string::npos);
  EXPECT_NE(out.str().find("shown"), std::string::npos);
}

// Tests swap the logger while gRPC's threads may be writing: each swap waits for the record under
// way, and no record reaches a stream after the swap away from it returned.
TEST(Log, InstallWaitsForRecordsUnderWay) {
  std::atomic<bool> stop = false;
  std::vector<std::thread> writers;
  for (int i = 0; i < 4; ++i) {
    writers.emplace_back([&] {
      while (!stop) Warn("record", {{"n", 1}});
    });
  }
  for (int round = 0; round < 200; ++round) {
    auto out = std::make_unique<std::ostringstream>();
    Install(Level::kWarn, *out);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    Install(Level::kError, std::cerr);  // takes no Warn record
    // Destroying the stream right after the swap relies on Install returning only once any record
    // being written to it is done.
    out.reset();
  }
  stop = true;
  for (auto& writer : writers) writer.join();
  Install(Level::kWarn, std::cerr);
}

TEST(Duration, GoStyleText) {
  using namespace std::chrono;
  const std::pair<nanoseconds, std::string> cases[] = {
      {nanoseconds(0), "0s"},       {nanoseconds(1), "1ns"},
      {nanoseconds(999), "999ns"},  {nanoseconds(1000), "1µs"},
      {nanoseconds(1500), "1.5µs"}, {nanoseconds(1234567), "1.234567ms"},
      {milliseconds(100), "100ms"}, {seconds(1), "1s"},
      {milliseconds(1500), "1.5s"}, {nanoseconds(2000000001), "2.000000001s"},
      {seconds(60), "1m0s"},        {seconds(3723), "1h2m3s"},
      {hours(2), "2h0m0s"},         {-milliseconds(5), "-5ms"},
  };
  // From one minute up, the text gives hours, minutes and seconds with zero parts kept (1m0s,
  // 2h0m0s). Below that it uses one unit with its fraction trimmed (1.5µs, 1.234567ms), or all
  // nine places when they are needed (2.000000001s).
  for (const auto& [d, want] : cases) EXPECT_EQ(FormatDuration(d), want) << d.count();
}

}  // namespace
}  // namespace orvo::log
