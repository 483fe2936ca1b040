// The message codec against byte vectors written out by hand.
#include "internal/tunnel/session/message.h"

#include <gtest/gtest.h>

#include "internal/encoding/hex.h"
#include "internal/utils/uuid.h"

namespace orvo::tunnel::session {
namespace {

// Turns hex into bytes, skipping spaces; a trailing odd digit is dropped.
std::string Unhex(std::string_view hex) {
  std::string bytes;
  std::string digits;
  for (char c : hex) {
    if (c != ' ') digits.push_back(c);
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// `n` blanks, in hex.
std::string Spaces(int n) {
  std::string hex;
  // "20" is a blank in hex, the padding EncodeParts gives a short type.
  for (int i = 0; i < n; ++i) hex += "20";
  return hex;
}

// SHA-256 of "hello".
constexpr const char* kHelloDigest =
    "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";
// SHA-256 of no bytes.
constexpr const char* kEmptyDigest =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// input_stream_data, sequence 5, created 0x18c6a2b3c4d ms, id 01234567-89ab-cdef-fedc-ba9876543210,
// Output payload "hello".
const std::string kData = Unhex(
    "00000074"
    "696e7075745f73747265616d5f64617461 202020202020202020202020202020"
    "00000001"
    "0000018c6a2b3c4d"
    "0000000000000005"
    "0000000000000000"
    "fedcba9876543210 0123456789abcdef" +
    std::string(kHelloDigest) +
    "00000001"
    "00000005"
    "68656c6c6f");

// The id in canonical order; on the wire its halves appear swapped, as in kData's id field.
const MessageId kId = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                       0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};

// Unset fields keep their defaults, schema version 1 and flags 0, which is what kData holds.
Message DataMessage() {
  return Message{.type = "input_stream_data",
                 .created_ms = 0x18c6a2b3c4d,
                 .sequence = 5,
                 .id = kId,
                 .payload_type = PayloadType::kOutput,
                 .payload = "hello"};
}

TEST(MessageCodec, EncodesByteForByte) {
  // Compared as hex so that a mismatch shows the differing bytes readably.
  EXPECT_EQ(encoding::HexEncode(Encode(DataMessage())), encoding::HexEncode(kData));
  // An acknowledge: no payload type, flags 3, sequence 0, an empty payload's digest.
  Message ack{.type = "acknowledge",
              .created_ms = 1,
              .flags = 3,
              .id = kId,
              .payload_type = {},
              .payload = ""};
  // The 11-byte type and 21 blanks fill the 32-byte type field.
  EXPECT_EQ(encoding::HexEncode(Encode(ack)),
            "00000074"
            "61636b6e6f776c65646765" +
                Spaces(21) +
                "00000001"
                "0000000000000001"
                "0000000000000000"
                "0000000000000003"
                "fedcba98765432100123456789abcdef" +
                kEmptyDigest +
                "00000000"
                "00000000");
}

TEST(MessageCodec, DecodesAndTolerates) {
  std::optional<Message> decoded = Decode(kData);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->type, "input_stream_data");
  EXPECT_EQ(decoded->created_ms, 0x18c6a2b3c4du);
  EXPECT_EQ(decoded->sequence, 5);
  EXPECT_EQ(decoded->id, kId);
  // UuidText of the decoded id gives the canonical order, which shows that the halves were swapped
  // back.
  EXPECT_EQ(utils::UuidText(decoded->id), "01234567-89ab-cdef-fedc-ba9876543210");
  EXPECT_EQ(decoded->payload_type, PayloadType::kOutput);
  EXPECT_EQ(decoded->payload, "hello");

  // The type padded with NUL bytes instead of spaces.
  std::string nul_padded = kData;
  // Bytes 21 to 35 are the type field's padding after the 17 bytes of input_stream_data.
  for (size_t i = 4 + 17; i < 36; ++i) nul_padded[i] = '\0';
  ASSERT_TRUE(Decode(nul_padded));
  EXPECT_EQ(Decode(nul_padded)->type, "input_stream_data");

  // The payload is what follows the length field, whatever the field says.
  std::string wrong_length = kData;
  // Byte 119 is the low byte of the length field: it now says 3 instead of 5, yet all five payload
  // bytes are kept and the digest still matches.
  wrong_length[119] = 3;
  ASSERT_TRUE(Decode(wrong_length));
  EXPECT_EQ(Decode(wrong_length)->payload, "hello");
}

TEST(MessageCodec, RejectsWhatFailsTheChecks) {
  struct {
    const char* name;
    size_t offset;
    char value;
  } cases[] = {
      {"digest", 80, 0x00},        // first digest byte changed
      {"payload", 120, 'j'},       // payload no longer matches the digest
      {"header length", 3, 0x00},  // 0
      {"header length", 3, 0x7f},  // past the message
  };
  for (const auto& c : cases) {
    std::string bytes = kData;
    // kData is 125 bytes. A changed digest or payload byte fails the digest check. A header length
    // of 0 is below 116, and 127 plus 4 runs past the end.
    bytes[c.offset] = c.value;
    EXPECT_FALSE(Decode(bytes)) << c.name;
  }
  std::string zero_time = kData;
  // Bytes 40 to 47 hold created_ms.
  for (size_t i = 40; i < 48; ++i) zero_time[i] = 0;
  EXPECT_FALSE(Decode(zero_time));
  std::string no_type = kData;
  // An all-blank type trims to empty.
  for (size_t i = 4; i < 36; ++i) no_type[i] = ' ';
  EXPECT_FALSE(Decode(no_type));
  // 119 bytes is one short of the 120-byte header.
  EXPECT_FALSE(Decode(kData.substr(0, 119)));

  // Publication notices are taken without the checks.
  Message pause{.type = "pause_publication", .created_ms = 0, .id = kId, .payload = ""};
  std::string bytes = Encode(pause);
  // With a flipped digest byte and a created_ms of 0, the message still decodes because its type
  // is a publication notice.
  bytes[80] ^= 1;
  ASSERT_TRUE(Decode(bytes));
  EXPECT_EQ(Decode(bytes)->type, "pause_publication");
}

TEST(MessageCodec, NewIdsAreVersionFourUuids) {
  MessageId a = NewMessageId(), b = NewMessageId();
  EXPECT_NE(a, b);
  EXPECT_EQ(a[6] >> 4, 4);
  // The top two bits of byte 8 are 10, the variant that Next sets.
  EXPECT_EQ(a[8] & 0xc0, 0x80);
  EXPECT_EQ(utils::UuidText(a).size(), 36u);
}

}  // namespace
}  // namespace orvo::tunnel::session
