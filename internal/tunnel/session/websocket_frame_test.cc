/*
 * Tests the frame codec. Client frames are built with AppendClientFrame, then unmasked by hand to
 * check their length form and payload. Server frames are fed to ParseServerFrame one prefix at a
 * time to show it waits for whole frames, and oversized lengths are shown to be refused from the
 * header alone.
 */
#include "internal/tunnel/session/websocket_frame.h"

#include <gtest/gtest.h>

namespace orvo::tunnel::session {
namespace {

// The payload of a client frame, unmasked, and the frame's opcode byte.
std::pair<unsigned char, std::string> Unmask(const std::string& frame, size_t header) {
  std::string payload = frame.substr(header + 4);
  // The mask is the four bytes right after the header, applied to payload byte i as its (i & 3)th
  // byte.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] ^= frame[header + (i & 3)];
  return {static_cast<unsigned char>(frame[0]), payload};
}

TEST(WebsocketFrameTest, ClientFramesCarryTheirLengthInTheShortestForm) {
  const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
  struct {
    size_t size;
    size_t header;  // before the mask
    unsigned char length_byte;
  } cases[] = {{0, 2, 0x80},           {125, 2, 0x80 | 125},    {126, 4, 0x80 | 126},
               {65535, 4, 0x80 | 126}, {65536, 10, 0x80 | 127}, {1000003, 10, 0x80 | 127}};
  for (const auto& c : cases) {
    std::string payload(c.size, '\0');
    // Bytes that vary with i make a mask misapplied at any position show up.
    for (size_t i = 0; i < c.size; ++i) payload[i] = static_cast<char>(i * 7);
    // The prefix shows that the frame is appended and the existing content is kept; it is erased
    // before checking.
    std::string frame = "kept";
    AppendClientFrame(frame, Opcode::kBinary, payload, mask);
    frame.erase(0, 4);
    ASSERT_EQ(frame.size(), c.header + 4 + c.size) << c.size;
    EXPECT_EQ(static_cast<unsigned char>(frame[1]), c.length_byte) << c.size;
    auto [first, unmasked] = Unmask(frame, c.header);
    EXPECT_EQ(first, 0x82) << c.size;
    EXPECT_EQ(unmasked, payload) << c.size;
  }
}

TEST(WebsocketFrameTest, ServerFramesParseOnlyWhenWhole) {
  const std::string big(300, 'x');
  const std::string frames[] = {
      std::string("\x81\x02hi", 4),
      std::string("\x82\x7e\x01\x2c", 4) + big,
      std::string("\x02\x7f\x00\x00\x00\x00\x00\x00\x01\x2c", 10) + big,
  };
  for (const std::string& bytes : frames) {
    Frame frame;
    Refused refused;
    // Every prefix shorter than the frame, the empty one included, must give kIncomplete.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      ASSERT_EQ(ParseServerFrame(std::string_view(bytes).substr(0, cut), 1000, frame, refused),
                FrameStatus::kIncomplete)
          << cut;
    }
    // The trailing bytes check that frame.size counts only this frame.
    ASSERT_EQ(ParseServerFrame(bytes + "next", 1000, frame, refused), FrameStatus::kFrame);
    EXPECT_EQ(frame.size, bytes.size());
    EXPECT_EQ(frame.final, (bytes[0] & 0x80) != 0);
    EXPECT_EQ(frame.payload.size(), bytes[1] == 2 ? 2u : 300u);
  }
}

TEST(WebsocketFrameTest, AnOversizedLengthIsRefusedBeforeItsPayloadArrives) {
  Frame frame;
  Refused refused;
  // Only the header arrives, and its length over the limit is refused without waiting for a
  // payload.
  EXPECT_EQ(ParseServerFrame(std::string("\x82\x7e\x03\xe9", 4), 1000, frame, refused),
            FrameStatus::kBad);
  EXPECT_EQ(refused.why, Refusal::kTooBig);
  EXPECT_EQ(refused.text, "message too big");
  // Even the largest eight-byte length is refused rather than waited for.
  EXPECT_EQ(ParseServerFrame(std::string("\x82\x7f\xff\xff\xff\xff\xff\xff\xff\xff", 10), 1000,
                             frame, refused),
            FrameStatus::kBad);
}

}  // namespace
}  // namespace orvo::tunnel::session
