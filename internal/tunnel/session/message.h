// The binary messages of the data channel: a 120-byte big-endian header and the payload.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvo::tunnel::session {

inline constexpr std::string_view kInputStreamData = "input_stream_data";
inline constexpr std::string_view kOutputStreamData = "output_stream_data";
inline constexpr std::string_view kAcknowledge = "acknowledge";
inline constexpr std::string_view kChannelClosed = "channel_closed";
inline constexpr std::string_view kStartPublication = "start_publication";
inline constexpr std::string_view kPausePublication = "pause_publication";

enum class PayloadType : uint32_t {
  kNone = 0,
  kOutput = 1,
  kError = 2,
  kSize = 3,
  kParameter = 4,
  kHandshakeRequest = 5,
  kHandshakeResponse = 6,
  kHandshakeComplete = 7,
  kEncChallengeRequest = 8,
  kEncChallengeResponse = 9,
  kFlag = 10,
  kStdErr = 11,
  kExitCode = 12,
};

// The values of a Flag payload.
enum class FlagValue : uint32_t {
  kDisconnectToPort = 1,
  kTerminateSession = 2,
  kConnectToPortError = 3,
};

// The message flags: the first and the final message of a stream.
inline constexpr uint64_t kFlagSyn = 1;
inline constexpr uint64_t kFlagFin = 2;

// A message identifier: a UUID's 16 bytes in their canonical order.
using MessageId = std::array<uint8_t, 16>;

// A fresh random version-4 UUID, from this thread's pool of random bytes (message_ids.h).
MessageId NewMessageId();

struct Message {
  std::string type;
  uint32_t schema_version = 1;
  uint64_t created_ms = 0;  // milliseconds since the epoch
  int64_t sequence = 0;
  uint64_t flags = 0;
  MessageId id = {};
  PayloadType payload_type = PayloadType::kNone;
  std::string payload;
};

inline constexpr size_t kHeaderLength = 116;  // the offset of the payload length
inline constexpr size_t kPayloadOffset = kHeaderLength + 4;

// The message's bytes, with the payload's digest and length filled in.
std::string Encode(const Message& message);
// The same from its parts, with the payload copied once, into the result.
std::string EncodeParts(std::string_view type, uint64_t created_ms, int64_t sequence,
                        uint64_t flags, const MessageId& id, PayloadType payload_type,
                        std::string_view payload);

// A received message read in place: `payload` points into the bytes it was read from, `type` into
// them or at one of the constants above.
struct MessageView {
  std::string_view type;
  uint32_t schema_version = 1;
  uint64_t created_ms = 0;
  int64_t sequence = 0;
  uint64_t flags = 0;
  MessageId id = {};
  PayloadType payload_type = PayloadType::kNone;
  std::string_view payload;
};
// As Decode, without copying; a type padded with NUL bytes inside reads as the known type it
// names, or as "unknown".
std::optional<MessageView> DecodeView(std::string_view bytes);

// The message in `bytes`, or none when it is malformed or fails the checks every received
// message must pass (a header length, a type, a creation time, the payload's digest). The
// payload is everything after the header length's end, as the senders mean it; publication
// notices skip the checks.
std::optional<Message> Decode(std::string_view bytes);

// The milliseconds since the epoch now, for `created_ms`.
uint64_t NowMs();

// JSON's white space, which is also what senders pad a message type with besides NUL bytes.
inline bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace orvo::tunnel::session
