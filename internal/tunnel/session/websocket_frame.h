// Websocket frames as a client writes and reads them: its own masked, the server's plain.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvo::tunnel::session {

enum class Opcode : uint8_t {
  kContinuation = 0x0,
  kText = 0x1,
  kBinary = 0x2,
  kClose = 0x8,
  kPing = 0x9,
  kPong = 0xA,
};

// Appends one final frame of `payload` to `out`, masked with `mask` as a client must.
void AppendClientFrame(std::string& out, Opcode opcode, std::string_view payload,
                       const unsigned char mask[4]);

struct Frame {
  bool final = false;
  Opcode opcode = Opcode::kBinary;
  std::string_view payload;  // within the bytes parsed
  size_t size = 0;           // header and payload
};

enum class FrameStatus { kFrame, kIncomplete, kBad };

// Parses the server frame at the head of `bytes`. kIncomplete: more bytes are needed (never more
// than the header and `max_payload`). kBad, with `error` set: a masked frame, reserved bits (no
// extension is ever agreed), an unknown opcode, a fragmented or long control frame, or a payload
// longer than `max_payload`.
FrameStatus ParseServerFrame(std::string_view bytes, size_t max_payload, Frame& frame,
                             std::string& error);

}  // namespace orvo::tunnel::session
