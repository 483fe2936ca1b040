// The JSON payload of acknowledge messages, written and read without a JSON document: one is
// sent for every stream message and one arrives for every message sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "internal/tunnel/session/message.h"

namespace orvo::tunnel::session {

// {"AcknowledgedMessageType":<type>,"AcknowledgedMessageId":<id text>,
//  "AcknowledgedMessageSequenceNumber":<sequence>,"IsSequentialMessage":true}
std::string AcknowledgementPayload(std::string_view type, const MessageId& id, int64_t sequence);

// The AcknowledgedMessageSequenceNumber of an acknowledgement payload; none when the payload is
// no JSON object with an integer there.
std::optional<int64_t> AcknowledgedSequence(std::string_view payload);

}  // namespace orvo::tunnel::session
