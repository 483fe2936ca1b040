/*
 * Builds close-frame payloads and decides how a server's close is answered: an empty payload is
 * echoed as empty, a code an endpoint may send is echoed without its reason, and anything else
 * becomes a refusal whose own close code is sent back instead.
 */
#include "internal/tunnel/session/websocket_close.h"

#include "internal/encoding/utf8.h"

namespace orvo::tunnel::session {
namespace {

// 1004-1006 and 1015 are reserved or only ever reported locally, never sent; 1016-2999 are
// reserved for the protocol itself.
bool MaySend(uint16_t code) {
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) ||
         (code >= 3000 && code <= 4999);
}

CloseAnswer Refuse(Refusal why, std::string text) {
  return {ClosePayload(CloseCode(why)), std::nullopt, Refused{why, std::move(text)}};
}

}  // namespace

std::string ClosePayload(uint16_t code) {
  // High byte first, so 1000 (0x03e8) becomes the bytes 03 e8.
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xff)};
}

CloseAnswer AnswerClose(std::string_view received) {
  if (received.empty()) return {};
  if (received.size() == 1) return Refuse(Refusal::kBadClose, "a close payload of one byte");
  const auto code = static_cast<uint16_t>(static_cast<unsigned char>(received[0]) << 8 |
                                          static_cast<unsigned char>(received[1]));
  if (!MaySend(code)) {
    return Refuse(Refusal::kBadClose,
                  "close code " + std::to_string(code) + ", which no endpoint may send");
  }
  if (!encoding::IsValidUtf8(received.substr(2))) {
    return Refuse(Refusal::kCloseReasonNotUtf8, "a close reason that is not UTF-8");
  }
  // Only the code is echoed; the reason, checked above, is dropped.
  return {ClosePayload(code), code, std::nullopt};
}

}  // namespace orvo::tunnel::session
