/*
 * Tests FrameSplitter by feeding framed streams in pieces of many sizes and checking where each
 * payload lands, and that broken streams throw the expected error text. SplitAll appends
 * stderr-kind payloads to err and every other kind to out, then calls Finish after the last Feed.
 * Each case must give the same result however the stream is cut.
 */
#include "internal/docker/stream/frame_splitter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/matchers/error_text.h"
#include "testing/streamdemo/attach_fakes.h"

namespace orvo::docker::stream {
namespace {

using testing_support::Frame;
using testing_support::ThrowsErrorText;

struct Split {
  std::string out;
  std::string err;
};

// Feeds `stream` in pieces of `piece` bytes (all at once when 0) and finishes it.
Split SplitAll(const std::string& stream, size_t piece) {
  Split split;
  FrameSplitter splitter([&](FrameKind kind, std::string_view payload) {
    (kind == FrameKind::kStderr ? split.err : split.out) += payload;
  });
  // When piece is 0 the step exceeds the stream, so the loop feeds it once whole; an empty stream
  // is never fed, and only Finish runs. For a 10-byte stream in pieces of 3, Feed sees 3, 3, 3 and
  // 1 bytes, since substr clamps the last piece.
  const size_t step = piece == 0 ? stream.size() + 1 : piece;
  for (size_t at = 0; at < stream.size(); at += step) splitter.Feed(stream.substr(at, step));
  splitter.Finish();
  return split;
}

TEST(FrameSplitterTest, FramesSplitAnywhere) {
  struct Case {
    std::string name;
    std::string stream;
    std::string out;
    std::string err;
  };
  // 70000 bytes is more than 64 KiB (65536), so the payload must pass whole however large.
  const std::string big(70000, 'x');
  const std::vector<Case> cases = {
      {"nothing", "", "", ""},
      {"one output frame", Frame(1, "hello\n"), "hello\n", ""},
      {"one error frame", Frame(2, "oops\n"), "", "oops\n"},
      {"both kinds in order", Frame(1, "a") + Frame(2, "b") + Frame(1, "c") + Frame(2, "d"), "ac",
       "bd"},
      {"input kind shown as output", Frame(0, "in"), "in", ""},
      {"empty payload", Frame(1, "") + Frame(2, "e"), "", "e"},
      {"payload over 64 KiB", Frame(1, big) + Frame(2, "z"), big, "z"},
      {"bytes that look like headers", Frame(1, std::string("\x02\0\0\0", 4)),
       std::string("\x02\0\0\0", 4), ""},
  };
  for (const Case& c : cases) {
    // Pieces of 1 byte cut every header and payload apart; 0 feeds the whole stream at once.
    for (size_t piece : {0, 1, 3, 7, 8, 9, 4096}) {
      const Split split = SplitAll(c.stream, piece);
      EXPECT_EQ(split.out, c.out) << c.name << ", pieces of " << piece;
      EXPECT_EQ(split.err, c.err) << c.name << ", pieces of " << piece;
    }
  }
}

TEST(FrameSplitterTest, BrokenStreamsFail) {
  struct Case {
    std::string name;
    std::string stream;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"header cut short", Frame(1, "ok").substr(0, 5), "unexpected EOF"},
      {"payload cut short", Frame(1, "hello").substr(0, 10), "unexpected EOF"},
      {"second header cut short", Frame(1, "ok") + std::string("\x01\0", 2), "unexpected EOF"},
      {"unknown kind", Frame(9, "x"), "unrecognized stream header: kind 9"},
      {"the engine's own error", Frame(1, "ok") + Frame(3, "container gone"), "container gone"},
  };
  for (const Case& c : cases) {
    for (size_t piece : {0, 1, 5}) {
      // Each piece size must end in the same error text, whichever call throws it.
      EXPECT_THAT([&] { SplitAll(c.stream, piece); }, ThrowsErrorText(c.error))
          << c.name << ", pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace orvo::docker::stream
