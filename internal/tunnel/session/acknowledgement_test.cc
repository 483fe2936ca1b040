/*
 * Checks acknowledgement payloads both ways. Writing is compared byte for byte with the protocol's
 * JSON, and a type that needs escaping goes through nlohmann::json and back. Reading runs a table
 * of payloads through AcknowledgedSequence, covering shapes the quick scan accepts and shapes it
 * leaves to the full parse, whose answer must be the same.
 */
#include "internal/tunnel/session/acknowledgement.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace orvo::tunnel::session {
namespace {

const MessageId kId = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                       0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};

TEST(AcknowledgementTest, PayloadIsTheProtocolsJson) {
  // The sequence is past 32 bits, so to_chars must write all 13 of its digits within the 24-char
  // buffer.
  EXPECT_EQ(AcknowledgementPayload("output_stream_data", kId, 1234567890123),
            "{\"AcknowledgedMessageType\":\"output_stream_data\","
            "\"AcknowledgedMessageId\":\"01234567-89ab-cdef-fedc-ba9876543210\","
            "\"AcknowledgedMessageSequenceNumber\":1234567890123,\"IsSequentialMessage\":true}");
  // A type that needs escaping still gives valid JSON with that type.
  nlohmann::json odd = nlohmann::json::parse(AcknowledgementPayload("a\"b\\c", kId, -1));
  EXPECT_EQ(odd["AcknowledgedMessageType"], "a\"b\\c");
  // A negative sequence stays a JSON number on the escaping path.
  EXPECT_EQ(odd["AcknowledgedMessageSequenceNumber"], -1);
}

TEST(AcknowledgementTest, SequenceIsReadFromAnyWayOfWritingIt) {
  // Each case pairs a payload with the sequence expected, or nullopt when none may be read; a
  // duplicated key gives the last value, as the full parse does.
  struct {
    const char* payload;
    std::optional<int64_t> sequence;
  } cases[] = {
      {R"({"AcknowledgedMessageType":"input_stream_data","AcknowledgedMessageId":"x",)"
       R"("AcknowledgedMessageSequenceNumber":42,"IsSequentialMessage":true})",
       42},
      {R"( { "AcknowledgedMessageSequenceNumber" : 7 } )", 7},
      {R"({"AcknowledgedMessageSequenceNumber":9223372036854775807})", INT64_MAX},
      // The key inside a string value is no key.
      {R"({"AcknowledgedMessageId":"\"AcknowledgedMessageSequenceNumber\":5"})", std::nullopt},
      {R"({"note":"\"AcknowledgedMessageSequenceNumber\":5","AcknowledgedMessageSequenceNumber":6})",
       6},
      // Escapes anywhere: the full parse decides.
      {R"({"AcknowledgedMessageType":"a\u0041","AcknowledgedMessageSequenceNumber":3})", 3},
      {R"({"AcknowledgedMessageSequenceNumber":1.5})", std::nullopt},
      {R"({"AcknowledgedMessageSequenceNumber":1e3})", std::nullopt},
      {R"({"AcknowledgedMessageSequenceNumber":"8"})", std::nullopt},
      {R"({"AcknowledgedMessageSequenceNumber":99999999999999999999})", std::nullopt},
      {R"({"AcknowledgedMessageSequenceNumber":1,"AcknowledgedMessageSequenceNumber":2})", 2},
      {R"({"AcknowledgedMessageSequenceNumber":4)", std::nullopt},
      // Only the top level counts, also beside inner objects and arrays.
      {R"({"a":{"AcknowledgedMessageSequenceNumber":5}})", std::nullopt},
      {R"({"a":{"b":1},"AcknowledgedMessageSequenceNumber":5})", 5},
      {R"({"a":[1],"AcknowledgedMessageSequenceNumber":5})", 5},
      {"", std::nullopt},
      {"[]", std::nullopt},
  };
  // Streaming the payload into the failure message shows which case failed, since all cases run in
  // one test.
  for (const auto& c : cases) EXPECT_EQ(AcknowledgedSequence(c.payload), c.sequence) << c.payload;
}

}  // namespace
}  // namespace orvo::tunnel::session
