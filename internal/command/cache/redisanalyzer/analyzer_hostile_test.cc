// The analyser against a scripted server that answers as no real cache does: sizes announced
// that no memory could hold, answers of the wrong kind, bytes without end. Each must end the
// scan with an error, or leave a key without a size, instead of taking the memory it asks for.
// Unless a case is about time-outs, requests wait an hour: only the refusal can end them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/command/cache/redisanalyzer/analyzer.h"
#include "testing/matchers/error_text.h"
#include "testing/redis/scripted_server.h"

namespace orvo::command::cachecmd::redisanalyzer {
namespace {

using testing_support::ScriptedAnswer;
using testing_support::ScriptedRedis;

constexpr std::chrono::milliseconds kNoTimeout = std::chrono::hours(1);

std::string Bulk(const std::string& text) {
  return "$" + std::to_string(text.size()) + "\r\n" + text + "\r\n";
}

// The last page of a scan, holding `keys`.
std::string LastPage(const std::vector<std::string>& keys) {
  std::string page = "*2\r\n" + Bulk("0") + "*" + std::to_string(keys.size()) + "\r\n";
  for (const std::string& key : keys) page += Bulk(key);
  return page;
}

TEST(AnalyzerHostileTest, ScanAnswersBeyondTheBoundsFailTheScan) {
  const std::string kPage = "*2\r\n" + Bulk("0");
  struct Case {
    std::string name;
    ScriptedAnswer answer;
    std::string error;  // after "get keys from cache: "
  };
  const std::vector<Case> cases = {
      {"a page of 2e9 keys",
       {kPage + "*2000000000\r\n"},
       "answer too large: an array of 2000000000 elements"},
      {"a page of 100,001 keys",
       {kPage + "*100001\r\n"},
       "answer too large: an array of 100001 elements"},
      {"a key of 1 TB, sent",
       {kPage + "*1\r\n$999999999999\r\n", true},
       "answer too large: a bulk string of 999999999999 bytes"},
      {"a key of 1 TB, not sent",
       {kPage + "*1\r\n$999999999999\r\n"},
       "answer too large: a bulk string of 999999999999 bytes"},
      {"a key above 64 MiB",
       {kPage + "*1\r\n$67108864\r\n", true},
       "answer too large: a bulk string of 67108864 bytes"},
      {"keys of 64 MiB together",
       {kPage + "*2\r\n" + Bulk(std::string(40 << 20, 'k')) + "$" + std::to_string(30 << 20) +
        "\r\n"},
       "answer too large: a bulk string of 31457280 bytes"},
      {"a cursor of 1 TB",
       {"*2\r\n$999999999999\r\n", true},
       "answer too large: a bulk string of 999999999999 bytes"},
      {"a lone bulk of 1 TB",
       {"$999999999999\r\n", true},
       "answer too large: a bulk string of 999999999999 bytes"},
      {"an endless error", {"-ERR", true}, "answer too large: a line longer than 65536 bytes"},
      // In the same write as the page, so the analyser reads them before it could be done.
      {"more than the page",
       {LastPage({}) + "+OK\r\n"},
       "unexpected answer: no request is waiting for one"},
      {"no protocol", {"HTTP/1.1 400 Bad Request\r\n"}, "unexpected answer: not of the protocol"},
      {"an error that would act on the terminal",
       {"-ERR \x1b[2J\x1b]0;owned\x07\r\n"},
       "\"ERR \\x1b[2J\\x1b]0;owned\\a\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRedis server([&](const std::vector<std::string>&) { return c.answer; });
    Analyzer analyzer(RedisAddress{"127.0.0.1", server.port()}, kNoTimeout);
    EXPECT_THAT([&] { analyzer.Analyze(); },
                testing_support::ThrowsErrorText("get keys from cache: " + c.error));
    EXPECT_EQ(analyzer.ProcessedKeys(), 0);
  }
}

TEST(AnalyzerHostileTest, ScanThatNeverEndsItsAnswerTimesOutWhileTheBytesFlow) {
  // A 60 MiB key, sent more slowly than a request may wait.
  ScriptedRedis server([](const std::vector<std::string>&) {
    return ScriptedAnswer{"*2\r\n" + Bulk("0") + "*1\r\n$62914560\r\n", true,
                          std::chrono::milliseconds(5)};
  });
  Analyzer analyzer(RedisAddress{"127.0.0.1", server.port()}, std::chrono::milliseconds(200));
  EXPECT_THAT([&] { analyzer.Analyze(); },
              testing_support::ThrowsErrorText("get keys from cache: i/o timeout"));
}

TEST(AnalyzerHostileTest, MemoryUsageAnswersThatAreNoSizeLeaveTheKeyWithoutOne) {
  // Each key names the answer its MEMORY USAGE gets; "Sized" keys get a size.
  const std::map<std::string, ScriptedAnswer> answers = {
      {"11111111-Sized001-a:k", {":100\r\n"}},
      {"11111111-Sized001-b:k", {":20\r\n"}},
      {"22222222-BulkOf1T-a:k", {"$999999999999\r\n", true}},
      {"22222222-BulkOf1T-b:k", {"$999999999999\r\n"}},
      {"22222222-ABulk000-a:k", {"$3\r\n"}},
      {"22222222-ArrayOf2-a:k", {"*2000000000\r\n"}},
      {"22222222-ArrayOf1-a:k", {"*1\r\n"}},
      {"22222222-AStatus0-a:k", {"+OK\r\n"}},
      {"22222222-Endless0-a:k", {"-ERR", true}},
      {"22222222-Endless1-a:k", {":1", true}},
      {"33333333-Gone0000-a:k", {"$-1\r\n"}},
      {"33333333-Refused0-a:k", {"-NOPERM no\r\n"}},
  };
  std::vector<std::string> keys;
  for (const auto& [key, _] : answers) keys.push_back(key);
  ScriptedRedis server([&](const std::vector<std::string>& command) {
    if (command.at(0) == "SCAN") return ScriptedAnswer{LastPage(keys)};
    return answers.at(command.at(2));
  });
  Analyzer analyzer(RedisAddress{"127.0.0.1", server.port()}, kNoTimeout);
  analyzer.Analyze();
  EXPECT_EQ(analyzer.ProcessedKeys(), static_cast<int64_t>(keys.size()));
  EXPECT_EQ(analyzer.GetVersionKeyCount(),
            (std::map<std::string, int64_t>{{"11111111", 2}, {"22222222", 8}, {"33333333", 2}}));
  EXPECT_EQ(analyzer.GetVersionKeySize(), (std::map<std::string, int64_t>{{"11111111", 120}}));
  EXPECT_EQ(analyzer.GetInstanceKeySize(), (std::map<std::string, int64_t>{{"Sized001", 120}}));
  EXPECT_EQ(analyzer.TotalSize(), 120);
  EXPECT_EQ(analyzer.GetTopLargestKeys().size(), 2u);
}

}  // namespace
}  // namespace orvo::command::cachecmd::redisanalyzer
