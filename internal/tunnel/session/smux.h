// Version 1 of the stream multiplexer the agent speaks in multiplexed port forwarding: 8-byte
// frame headers (version, command, little-endian length and stream id) and their data, carried
// as one continuous byte stream whose pieces are unrelated to frame boundaries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvo::tunnel::session::smux {

enum class Cmd : uint8_t { kSyn = 0, kFin = 1, kPsh = 2, kNop = 3, kUpd = 4 };

inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kMaxData = 65535;

struct Frame {
  Cmd cmd = Cmd::kNop;
  uint32_t stream_id = 0;
  std::string data;
};

// The frame's bytes; `data` must be at most kMaxData long.
std::string EncodeFrame(Cmd cmd, uint32_t stream_id, std::string_view data = {});

// Reassembles frames from the pieces of the byte stream. It holds at most one frame (header
// and data) beyond what Next has returned, so any bytes keep it bounded.
class FrameReader {
 public:
  // Adds a piece of the stream.
  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next whole frame, or none until more bytes arrive. Throws orvo::Error for a version
  // other than 1 or an unknown command, after which the stream cannot be read on.
  std::optional<Frame> Next();
  // Bytes held that are not yet a whole frame.
  size_t buffered() const { return buffer_.size() - offset_; }

 private:
  std::string buffer_;
  size_t offset_ = 0;
};

}  // namespace orvo::tunnel::session::smux
