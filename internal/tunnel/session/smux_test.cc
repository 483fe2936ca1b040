// The multiplexer's frames against hand-written bytes, and their reassembly from any pieces.
#include "internal/tunnel/session/smux.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/error.h"
#include "testing/matchers/error_text.h"

namespace orvo::tunnel::session::smux {
namespace {

using ::orvo::testing_support::ThrowsErrorText;

// Each case pins the header byte for byte: a version byte of 1, the command, a two-byte
// little-endian payload length, a four-byte little-endian stream id, then the payload; 300 bytes
// of data (0x012c) shows up as 2c 01, and id 0x01020305 as 05 03 02 01.
TEST(SmuxFrames, EncodeLittleEndianHeaders) {
  struct {
    Cmd cmd;
    uint32_t id;
    std::string data;
    std::string bytes;
  } cases[] = {
      {Cmd::kSyn, 3, "", std::string("\x01\x00\x00\x00\x03\x00\x00\x00", 8)},
      {Cmd::kPsh, 3, "ab",
       std::string("\x01\x02\x02\x00\x03\x00\x00\x00"
                   "ab",
                   10)},
      {Cmd::kFin, 0x01020305, "", std::string("\x01\x01\x00\x00\x05\x03\x02\x01", 8)},
      {Cmd::kNop, 0, "", std::string("\x01\x03\x00\x00\x00\x00\x00\x00", 8)},
      {Cmd::kPsh, 7, std::string(300, 'x'),
       std::string("\x01\x02\x2c\x01\x07\x00\x00\x00", 8) + std::string(300, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeFrame(c.cmd, c.id, c.data), c.bytes);
}

// Drains every complete frame the reader holds, stopping at the first empty result from Next,
// which leaves a partial frame buffered for the next Feed.
std::vector<Frame> ReadAll(FrameReader& reader) {
  std::vector<Frame> frames;
  while (std::optional<Frame> frame = reader.Next()) frames.push_back(std::move(*frame));
  return frames;
}

TEST(SmuxFrames, ReassembleFromPiecesOfAnySize) {
  std::string stream = EncodeFrame(Cmd::kSyn, 3) + EncodeFrame(Cmd::kPsh, 3, "hello") +
                       EncodeFrame(Cmd::kPsh, 5, std::string(65535, 'z')) +
                       EncodeFrame(Cmd::kNop, 0) + EncodeFrame(Cmd::kFin, 3);
  // Pieces of 1 and 7 bytes split the headers themselves, 1024 splits the 65535-byte payload
  // across many feeds, and the stream's own size feeds everything at once; the last substr is
  // shorter when the size does not divide evenly.
  for (size_t piece : {size_t{1}, size_t{7}, size_t{1024}, stream.size()}) {
    FrameReader reader;
    std::vector<Frame> frames;
    for (size_t at = 0; at < stream.size(); at += piece) {
      reader.Feed(std::string_view(stream).substr(at, piece));
      for (Frame& frame : ReadAll(reader)) frames.push_back(std::move(frame));
      // Never more than a frame and a piece held.
      EXPECT_LE(reader.buffered(), kHeaderSize + kMaxData + piece);
    }
    ASSERT_EQ(frames.size(), 5u) << piece;
    EXPECT_EQ(frames[1].data, "hello");
    EXPECT_EQ(frames[2].stream_id, 5u);
    EXPECT_EQ(frames[2].data.size(), 65535u);
    EXPECT_EQ(frames[4].cmd, Cmd::kFin);
    // Once every byte is fed and drained, nothing is left over, so the frame boundaries lined up
    // exactly.
    EXPECT_EQ(reader.buffered(), 0u);
  }
}

TEST(SmuxFrames, ProtocolErrorsEndTheStream) {
  struct {
    std::string bytes;
    const char* error;
  } cases[] = {
      {std::string("\x02\x02\x00\x00\x03\x00\x00\x00", 8), "smux: frame of version 2"},
      {std::string("\x01\x05\x00\x00\x03\x00\x00\x00", 8), "smux: unknown command 5"},
  };
  for (const auto& c : cases) {
    FrameReader reader;
    reader.Feed(c.bytes);
    // Feed sits outside the expectation and must not throw; the bad version or command is only
    // reported when Next takes the frame.
    EXPECT_THAT([&] { reader.Next(); }, ThrowsErrorText(c.error));
  }
  FrameReader update;  // version 1 sessions tolerate the version 2 window update
  update.Feed(std::string("\x01\x04\x00\x00\x03\x00\x00\x00", 8));
  EXPECT_EQ(update.Next()->cmd, Cmd::kUpd);
}

}  // namespace
}  // namespace orvo::tunnel::session::smux
