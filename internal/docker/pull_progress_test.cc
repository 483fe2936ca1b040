/*
 * Tests the pull-progress decoder on an in-memory connection that hands the stream out a fixed
 * number of bytes per read, so each case is checked under several ways of cutting the same bytes.
 * DecodeAll drains one decoder to its end, and MessageOfLength builds a message of an exact size,
 * which the cases use to probe the 1 MiB bound and the count that scanned() reports.
 */
#include "internal/docker/pull_progress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/memoryengine/memory_engine.h"

namespace orvo::docker {
namespace {

using testing_support::MemoryConnection;

// Collects messages until Next returns nothing; a throw from Next reaches the caller, which the
// refusal cases rely on.
std::vector<PullMessage> DecodeAll(const std::string& stream, size_t chunk) {
  MemoryConnection connection(stream, chunk);
  PullMessageDecoder decoder(connection);
  std::vector<PullMessage> messages;
  while (auto message = decoder.Next()) messages.push_back(*message);
  return messages;
}

TEST(PullMessageDecoder, ReadsObjectsOneAfterAnotherWhateverTheChunks) {
  // Whitespace and "\r\n" between objects, brackets inside a string ("{x}") and escaped quotes
  // must neither end nor extend a message.
  const std::string stream =
      R"({"status":"Pulling fs layer","id":"a1"}{"status":"Downloading","id":"a1",)"
      R"("progressDetail":{"current":5,"total":10},"progress":"[=> ] {x}"}  )"
      "\r\n"
      R"({"status":"Download \"complete\"","id":"a1","progressDetail":{}})"
      "\n";
  // One byte per read cuts every token, three cuts inside keys, and 4096 hands over the whole
  // stream in a single read.
  for (size_t chunk : {1u, 3u, 4096u}) {
    auto messages = DecodeAll(stream, chunk);
    ASSERT_EQ(messages.size(), 3u) << chunk;
    EXPECT_EQ(messages[0].id, "a1");
    // The first message has no progressDetail, so its counters keep their default 0.
    EXPECT_EQ(messages[0].total, 0);
    EXPECT_EQ(messages[1].current, 5);
    EXPECT_EQ(messages[1].total, 10);
    EXPECT_EQ(messages[2].status, "Download \"complete\"");
    EXPECT_FALSE(messages[2].error);
  }
}

TEST(PullMessageDecoder, KeepsTheEnginesErrorText) {
  auto messages = DecodeAll(
      R"({"errorDetail":{"message":"manifest unknown"},"error":"manifest for x unknown"})", 7);
  ASSERT_EQ(messages.size(), 1u);
  // Decode reads the top-level "error" after errorDetail's message, so the former wins when both
  // are present.
  EXPECT_EQ(messages[0].error, "manifest for x unknown");
  EXPECT_EQ(DecodeAll(R"({"errorDetail":{"message":"gone"}})", 7)[0].error, "gone");
}

TEST(PullMessageDecoder, RefusesWhatIsNoObjectStream) {
  // An object never closed, text that is no JSON, an array after an object, and a balanced object
  // the parser rejects.
  for (const char* stream : {R"({"id":"a1")", "not json", R"({"id":"a1"} [1])", R"({"id":x})"}) {
    EXPECT_THROW(DecodeAll(stream, 4), Error) << stream;
  }
  // An empty or whitespace-only stream ends with no message and no error, since no message was
  // begun when Fill finds nothing more.
  EXPECT_TRUE(DecodeAll("", 4).empty());
  EXPECT_TRUE(DecodeAll(" \n", 4).empty());
}

// A message whose `status` string takes `length` bytes in all.
std::string MessageOfLength(size_t length) {
  const std::string head = R"({"status":")", tail = R"("})";
  // The head takes 11 bytes and the tail 2, so `length` must be at least 13.
  return head + std::string(length - head.size() - tail.size(), 'x') + tail;
}

TEST(PullMessageDecoder, LooksAtEachByteOnceHoweverTheReadsCutTheStream) {
  // The leading spaces, the newline and the trailing space are skipped bytes, and they count in
  // scanned() as well.
  const std::string stream = "  " + MessageOfLength(100000) + "\n" + R"({"id":"a1"})" + " ";
  for (size_t chunk : {1u, 7u, 8192u}) {
    MemoryConnection connection(stream, chunk);
    PullMessageDecoder decoder(connection);
    ASSERT_TRUE(decoder.Next()) << chunk;
    ASSERT_EQ(decoder.Next()->id, "a1") << chunk;
    EXPECT_FALSE(decoder.Next()) << chunk;
    EXPECT_EQ(decoder.scanned(), stream.size()) << chunk;
  }
}

TEST(PullMessageDecoder, TheBoundIsTheSameHoweverTheReadsCutTheMessage) {
  constexpr size_t kBound = PullMessageDecoder::kMaxMessage;
  // Exactly kMaxMessage bytes must pass; one or two bytes more must fail, whether read a byte at a
  // time, 8192 at a time, or all at once.
  for (size_t length : {kBound, kBound + 1, kBound + 2}) {
    const std::string message = MessageOfLength(length);
    for (size_t chunk : {size_t{1}, size_t{8192}, message.size()}) {
      std::string verdict = "taken";
      try {
        DecodeAll(message, chunk);
      } catch (const Error& e) {
        verdict = e.what();
      }
      EXPECT_EQ(verdict, length <= kBound ? "taken" : "message longer than 1 MiB")
          << length << " bytes read " << chunk << " at a time";
    }
  }
}

TEST(PullMessageDecoder, RefusesAMessageNestedPastTheBound) {
  const std::string deep =
      R"({"status":"x","progressDetail":)" + std::string(100, '[') + std::string(100, ']') + "}";
  EXPECT_THAT([&] { DecodeAll(deep, 8192); },
              ::testing::ThrowsMessage<Error>("nested deeper than 64 levels"));
  const std::string fine =
      R"({"status":"x","progressDetail":)" + std::string(10, '[') + std::string(10, ']') + "}";
  EXPECT_EQ(DecodeAll(fine, 8192).size(), 1u);
}

TEST(PullMessageDecoder, RefusesAMessageThatNeverEndsAtTheBound) {
  EXPECT_EQ(DecodeAll(MessageOfLength(PullMessageDecoder::kMaxMessage), 8192).size(), 1u);
  // An engine that opens a string and never ends it, read a byte at a time as slow answers are.
  MemoryConnection connection(R"({"status":")" + std::string(3 << 20, 'x'), 1);
  PullMessageDecoder decoder(connection);
  try {
    decoder.Next();
    FAIL() << "an endless message was accepted";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "message longer than 1 MiB");
  }
  // The byte that crosses the bound is counted before the throw, hence one more than kMaxMessage.
  EXPECT_EQ(decoder.scanned(), PullMessageDecoder::kMaxMessage + 1);
}

}  // namespace
}  // namespace orvo::docker
