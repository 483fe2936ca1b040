// The close handshake's payloads: what this end's close frames carry, and how a close from the
// server is answered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "internal/tunnel/session/websocket_frame.h"

namespace orvo::tunnel::session {

inline constexpr uint16_t kNormalClose = 1000;

// A close payload of `code` alone, in network order.
std::string ClosePayload(uint16_t code);

struct CloseAnswer {
  std::string payload;             // of the close frame that answers
  std::optional<uint16_t> code;    // the server's, when it gave one that may be sent
  std::optional<Refused> refused;  // the server's close broke the protocol
};

// How a close with `received` as its payload is answered: an empty payload with an empty one, a
// code an endpoint may send (1000-1003, 1007-1014, 3000-4999) with that code. A payload of one
// byte, any other code or a reason that is not UTF-8 is refused, and answered with the
// refusal's code.
CloseAnswer AnswerClose(std::string_view received);

}  // namespace orvo::tunnel::session
