/*
 * Tests AnswerGuard on RESP streams fed whole and then one byte at a time, so each verdict must
 * not depend on where the stream is split. Verdict announces the given number of requests, feeds
 * the stream in slices of `step` and returns the text of the first refusal, or an empty string
 * when every byte passes.
 */
#include "internal/command/cache/redisanalyzer/answer_guard.h"

#include <gtest/gtest.h>

#include "internal/error.h"

namespace orvo::command::cachecmd::redisanalyzer {
namespace {

// kScan's 1003 items are the outer array (1), its cursor and key list (2), and up to 1000 keys.
// After "*2" the guard has counted 3 items, so "*1000" fits exactly and "*1001" is refused.
constexpr AnswerShape kScan{.containers = true, .max_items = 1003, .max_bytes = 1 << 20};
constexpr AnswerShape kSize{.containers = false, .max_items = 1, .max_bytes = 1 << 17};

// The guard's verdict on `stream`, fed at once or a byte at a time: empty when it passes.
std::string Verdict(const AnswerShape& shape, int requests, const std::string& stream,
                    size_t step) {
  AnswerGuard guard(shape);
  for (int i = 0; i < requests; ++i) guard.Expect();
  try {
    // substr clamps the last slice to what is left, so any step covers the whole stream.
    for (size_t at = 0; at < stream.size(); at += step) guard.Check(stream.substr(at, step));
  } catch (const Error& error) {
    return error.what();
  }
  return "";
}

TEST(AnswerGuardTest, RefusesAnAnswerAtItsHeader) {
  const std::string kBulk = "unexpected answer: a bulk string";
  const std::string kBadLength = "unexpected answer: a bad length";
  struct Case {
    const AnswerShape& shape;
    std::string stream;  // refused ones end with the header that is refused
    std::string verdict;
    int requests = 1;
  };
  // Two worked cases. With nested arrays, "*2" brings the count to 3 items and the first "*600" to
  // 603, so the second "*600" finds only 400 left. With two 524288-byte strings, "*2" and
  // "$524288" count 13 bytes and the announced body 524290. After "*1" and the next "$524288" line
  // the answer stands at 524316, and 524288 is more than the 1048576 - 524316 - 2 = 524258 bytes
  // left.
  const Case cases[] = {
      {kSize, ":123\r\n", ""},
      {kSize, ":-1\r\n", ""},
      {kSize, "$-1\r\n", ""},
      {kSize, "*-1\r\n", ""},
      {kSize, "-ERR no such key\r\n", ""},
      {kSize, ":1\r\n:2\r\n", "", 2},
      {kSize, "$0\r\n", kBulk},
      {kSize, "$5\r\n", kBulk},
      {kSize, "$999999999999\r\n", kBulk},
      {kSize, "*1\r\n", "unexpected answer: an array"},
      {kSize, "*2000000000\r\n", "unexpected answer: an array"},
      {kSize, "+OK", "unexpected answer: a status"},
      {kSize, "%1", "unexpected answer: not of the protocol"},
      {kSize, ":1\r\n:2", "unexpected answer: no request is waiting for one"},
      {kSize, "-" + std::string(70000, 'e'), "answer too large: a line longer than 65536 bytes"},
      {kSize, ":1\n", "unexpected answer: a bad line end"},
      {kScan, "*2\r\n$1\r\n0\r\n*3\r\n$1\r\na\r\n$0\r\n\r\n$2\r\nbc\r\n", ""},
      {kScan, "*2\r\n$1\r\n0\r\n*1000\r\n", ""},
      {kScan, "*2\r\n$2\r\n17\r\n*0\r\n*2\r\n$1\r\n0\r\n*-1\r\n", "", 2},
      {kScan, "-NOPERM no scan for you\r\n", ""},
      {kScan, "*2\r\n$1\r\n0\r\n*1001\r\n", "answer too large: an array of 1001 elements"},
      {kScan, "*2\r\n$1\r\n0\r\n*2000000000\r\n",
       "answer too large: an array of 2000000000 elements"},
      {kScan, "*2\r\n$1\r\n0\r\n*9223372036854775807\r\n",
       "answer too large: an array of 9223372036854775807 elements"},
      // Arrays inside arrays count together.
      {kScan, "*2\r\n*600\r\n*600\r\n", "answer too large: an array of 600 elements"},
      {kScan, "*2\r\n$1\r\n0\r\n*1\r\n$999999999999\r\n",
       "answer too large: a bulk string of 999999999999 bytes"},
      {kScan, "$1048576\r\n", "answer too large: a bulk string of 1048576 bytes"},
      {kScan, "*2\r\n$524288\r\n" + std::string(524288, 'k') + "\r\n*1\r\n$524288\r\n",
       "answer too large: a bulk string of 524288 bytes"},
      {kScan, "$9223372036854775807\r\n",
       "answer too large: a bulk string of 9223372036854775807 bytes"},
      {kScan, "$99999999999999999999\r\n", kBadLength},
      {kScan, "$12a\r\n", kBadLength},
      {kScan, "$-2\r\n", kBadLength},
      {kScan, "$\r\n", kBadLength},
      {kScan, "*" + std::string(100, '1'), kBadLength},
      {kScan, "*1\r\n$1\r\na\r\n$1", "unexpected answer: no request is waiting for one"},
  };
  // The trace keeps only the first 60 bytes, because some streams run to half a megabyte.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream.substr(0, 60));
    EXPECT_EQ(Verdict(c.shape, c.requests, c.stream, c.stream.size()), c.verdict);
    EXPECT_EQ(Verdict(c.shape, c.requests, c.stream, 1), c.verdict) << "a byte at a time";
  }
}

// Reset drops both the half-read error answer and the request still due, so the next answer is
// refused until Expect announces one.
TEST(AnswerGuardTest, ANewConnectionStartsAfresh) {
  AnswerGuard guard(kSize);
  guard.Expect();
  guard.Check("-ERR cut");
  guard.Reset();
  EXPECT_THROW(guard.Check(":1\r\n"), Error) << "nothing is due on a new connection";
  guard.Reset();
  guard.Expect();
  EXPECT_NO_THROW(guard.Check(":1\r\n"));
}

}  // namespace
}  // namespace orvo::command::cachecmd::redisanalyzer
