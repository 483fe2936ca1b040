/*
 * Encodes and parses smux version 1 frames: an 8-byte header with little-endian fields, followed
 * by the data.
 */
#include "internal/tunnel/session/smux.h"

#include "internal/error.h"

namespace orvo::tunnel::session::smux {

std::string EncodeFrame(Cmd cmd, uint32_t stream_id, std::string_view data) {
  std::string out;
  out.reserve(kHeaderSize + data.size());
  // Header bytes are version 1, the command, the length low then high, then the stream id from its
  // low byte. For example, PSH on stream 3 with 5 bytes is 01 02 05 00 03 00 00 00.
  out.push_back(1);
  out.push_back(static_cast<char>(cmd));
  out.push_back(static_cast<char>(data.size() & 0xff));
  out.push_back(static_cast<char>((data.size() >> 8) & 0xff));
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<char>((stream_id >> shift) & 0xff));
  }
  out += data;
  return out;
}

std::optional<Frame> FrameReader::Next() {
  if (buffered() < kHeaderSize) return std::nullopt;
  auto byte = [&](size_t i) { return static_cast<uint8_t>(buffer_[offset_ + i]); };
  // Version and command are checked as soon as a header is buffered, before waiting for its data.
  if (byte(0) != 1) throw Error("smux: frame of version " + std::to_string(byte(0)));
  if (byte(1) > static_cast<uint8_t>(Cmd::kUpd)) {
    throw Error("smux: unknown command " + std::to_string(byte(1)));
  }
  size_t length = byte(2) | (static_cast<size_t>(byte(3)) << 8);
  if (buffered() < kHeaderSize + length) return std::nullopt;
  Frame frame;
  frame.cmd = static_cast<Cmd>(byte(1));
  frame.stream_id = static_cast<uint32_t>(byte(4)) | (static_cast<uint32_t>(byte(5)) << 8) |
                    (static_cast<uint32_t>(byte(6)) << 16) | (static_cast<uint32_t>(byte(7)) << 24);
  frame.data = buffer_.substr(offset_ + kHeaderSize, length);
  offset_ += kHeaderSize + length;
  // Drop what was read once it outweighs what is left, so the buffer never grows past a frame
  // and a piece.
  if (offset_ >= buffer_.size() / 2) {
    // With 100 bytes held, a 40-byte frame leaves offset 40 and no erase. Another 20 makes it 60,
    // and the first 60 bytes are dropped.
    buffer_.erase(0, offset_);
    offset_ = 0;
  }
  return frame;
}

}  // namespace orvo::tunnel::session::smux
