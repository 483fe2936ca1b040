/*
 * Encodes a client's websocket frames and decodes a server's. AppendClientFrame writes one final,
 * masked frame in place at the end of a buffer, using the shortest length form, then XORs the
 * payload with the mask. ParseServerFrame reads the frame at the head of a buffer without copying:
 * it answers kIncomplete until the header and the whole payload are there, and refuses frames no
 * server may send. Its payload is a view into the input, so the input must outlive the Frame.
 * CloseCode picks the close code that answers a refusal.
 */
#include "internal/tunnel/session/websocket_frame.h"

#include <cstring>
#include <utility>

namespace orvo::tunnel::session {

void AppendClientFrame(std::string& out, Opcode opcode, std::string_view payload,
                       const unsigned char mask[4]) {
  const size_t size = payload.size();
  // Lengths below 126 fit in the second byte, lengths up to 65535 take two more bytes, and the
  // rest take eight. For example, 125 gives 0, 126 gives 2 and 65536 gives 8.
  const size_t length_bytes = size < 126 ? 0 : size <= 0xffff ? 2 : 8;
  const size_t old = out.size();
  // One resize up front lets every write below go through a raw pointer. It may reallocate, so p
  // is taken only after it.
  out.resize(old + 2 + length_bytes + 4 + size);
  auto* p = reinterpret_cast<unsigned char*>(out.data() + old);
  *p++ = 0x80 | static_cast<unsigned char>(opcode);  // final
  if (length_bytes == 0) {
    *p++ = static_cast<unsigned char>(0x80 | size);  // masked
  } else {
    *p++ = length_bytes == 2 ? 0x80 | 126 : 0x80 | 127;
    // Writes big-endian. For two bytes the shift runs 8 then 0, so a size of 300 is written as
    // 0x01 then 0x2C.
    for (int shift = static_cast<int>(length_bytes) * 8 - 8; shift >= 0; shift -= 8) {
      *p++ = static_cast<unsigned char>(size >> shift);
    }
  }
  std::memcpy(p, mask, 4);
  p += 4;
  // Eight bytes at a time: the mask repeats every four.
  unsigned char repeated[8] = {mask[0], mask[1], mask[2], mask[3],
                               mask[0], mask[1], mask[2], mask[3]};
  uint64_t wide;
  // Both wide and each chunk are loaded from bytes with memcpy, in the same byte order. The XOR
  // therefore pairs payload byte i with mask[i & 3] on any endianness, and memcpy avoids unaligned
  // loads.
  std::memcpy(&wide, repeated, sizeof wide);
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t chunk;
    std::memcpy(&chunk, payload.data() + i, sizeof chunk);
    chunk ^= wide;
    std::memcpy(p + i, &chunk, sizeof chunk);
  }
  // Handles the tail of up to seven bytes. Here i is a multiple of 8, so i & 3 still lines up with
  // the mask.
  for (; i < size; ++i) p[i] = static_cast<unsigned char>(payload[i]) ^ mask[i & 3];
}

uint16_t CloseCode(Refusal refusal) {
  constexpr uint16_t kProtocolError = 1002, kInvalidText = 1007, kTooBig = 1009;
  // Every other refusal answers 1002, kBadClose and kMasked included.
  switch (refusal) {
    case Refusal::kTooBig:
      return kTooBig;
    case Refusal::kCloseReasonNotUtf8:
      return kInvalidText;
    default:
      return kProtocolError;
  }
}

FrameStatus ParseServerFrame(std::string_view bytes, size_t max_payload, Frame& frame,
                             Refused& refused) {
  // Records why the frame was refused and yields kBad, so each check below can simply return its
  // result.
  const auto refuse = [&refused](Refusal why, std::string text) {
    refused = {why, std::move(text)};
    return FrameStatus::kBad;
  };
  // The first two bytes are checked before any extended length is read, so a bad frame is refused
  // as soon as its header begins.
  if (bytes.size() < 2) return FrameStatus::kIncomplete;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned opcode = p[0] & 0x0f;
  frame.final = (p[0] & 0x80) != 0;
  if ((p[0] & 0x70) != 0) return refuse(Refusal::kReservedBits, "reserved bits set");
  if ((p[1] & 0x80) != 0) return refuse(Refusal::kMasked, "masked frame from the server");
  const bool control = (opcode & 0x8) != 0;
  if (opcode > 0xA || (opcode > 0x2 && opcode < 0x8)) {
    return refuse(Refusal::kUnknownOpcode, "unknown opcode " + std::to_string(opcode));
  }
  uint64_t length = p[1] & 0x7f;
  size_t header = 2;
  // The eight-byte form can carry any 64-bit value. A value above max_payload is refused below
  // before its payload is waited for.
  if (length >= 126) {
    const size_t length_bytes = length == 126 ? 2 : 8;
    if (bytes.size() < 2 + length_bytes) return FrameStatus::kIncomplete;
    length = 0;
    for (size_t i = 0; i < length_bytes; ++i) length = length << 8 | p[2 + i];
    header += length_bytes;
  }
  if (control && (!frame.final || length > 125)) {
    return refuse(Refusal::kBadControlFrame, "fragmented or long control frame");
  }
  if (length > max_payload) return refuse(Refusal::kTooBig, "message too big");
  // Here header is never more than bytes.size(), so the subtraction cannot wrap.
  if (bytes.size() - header < length) return FrameStatus::kIncomplete;
  frame.opcode = static_cast<Opcode>(opcode);
  frame.payload = bytes.substr(header, static_cast<size_t>(length));
  // The caller drops this many bytes to reach the next frame.
  frame.size = header + static_cast<size_t>(length);
  return FrameStatus::kFrame;
}

}  // namespace orvo::tunnel::session
