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

// Why a frame or message from the server is refused.
enum class Refusal : uint8_t {
  kMasked,
  kReservedBits,  // no extension is ever agreed
  kUnknownOpcode,
  kBadControlFrame,  // fragmented or longer than 125 bytes
  kTooBig,
  kStrayContinuation,
  kMessageInFragments,  // a new message inside a fragmented one
  kBadClose,            // a close payload of one byte, or a code no endpoint may send
  kCloseReasonNotUtf8,
};

// The code of the close frame that answers `refusal`: 1009 for a message too big, 1007 for text
// that is not UTF-8, 1002 (a protocol error) for the rest.
uint16_t CloseCode(Refusal refusal);

struct Refused {
  Refusal why = Refusal::kMasked;
  std::string text;  // names it in the websocket's failure
};

enum class FrameStatus { kFrame, kIncomplete, kBad };

// Parses the server frame at the head of `bytes`. kIncomplete: more bytes are needed (never more
// than the header and `max_payload`). kBad, with `refused` set: a masked frame, reserved bits, an
// unknown opcode, a fragmented or long control frame, or a payload longer than `max_payload`.
FrameStatus ParseServerFrame(std::string_view bytes, size_t max_payload, Frame& frame,
                             Refused& refused);

}  // namespace orvo::tunnel::session
