// libFuzzer target: any bytes the network can send, as a data channel message, as pieces of the
// multiplexer's byte stream, as websocket frames and as a close frame's payload. Built with clang
// by fuzz.sh, not by the project's build.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "internal/encoding/json.h"
#include "internal/error.h"
#include "internal/tunnel/session/acknowledgement.h"
#include "internal/tunnel/session/message.h"
#include "internal/tunnel/session/smux.h"
#include "internal/tunnel/session/websocket_close.h"
#include "internal/tunnel/session/websocket_frame.h"

namespace {

using namespace orvo::tunnel::session;

void Check(bool condition) {
  if (!condition) std::abort();
}

void DecodeMessage(std::string_view bytes) {
  std::optional<Message> message = Decode(bytes);
  if (!message || message->type.empty()) return;
  // What was read writes back to a message that reads the same.
  std::optional<Message> again = Decode(Encode(*message));
  Check(again.has_value() || message->created_ms == 0);
  if (!again) return;
  Check(again->type == message->type.substr(0, 32));
  Check(again->sequence == message->sequence && again->id == message->id);
  Check(again->payload == message->payload);
}

// The acknowledgement reader's short cut gives what a full JSON parse gives, where that works.
void ReadAcknowledgement(std::string_view bytes) {
  std::optional<int64_t> sequence = AcknowledgedSequence(bytes);
  nlohmann::json parsed = orvo::encoding::ParseJson(bytes);
  if (!parsed.is_object()) return;
  auto key = parsed.find("AcknowledgedMessageSequenceNumber");
  if (key == parsed.end() || !key->is_number_integer()) return;
  Check(sequence == key->get<int64_t>());
}

// The first byte sets the piece size; the reader never holds more than a frame and a piece.
void Reassemble(std::string_view bytes) {
  if (bytes.empty()) return;
  size_t piece = 1 + static_cast<uint8_t>(bytes[0]) * 64;
  bytes.remove_prefix(1);
  smux::FrameReader reader;
  try {
    for (size_t at = 0; at < bytes.size(); at += piece) {
      reader.Feed(bytes.substr(at, piece));
      while (std::optional<smux::Frame> frame = reader.Next()) {
        Check(frame->data.size() <= smux::kMaxData);
      }
      Check(reader.buffered() <= smux::kHeaderSize + smux::kMaxData + piece);
    }
  } catch (const orvo::Error&) {
    // A protocol error ends the stream; that is the expected way out.
  }
}

// Frame after frame: each lies within the bytes and within the bound, or parsing stops.
void ParseFrames(std::string_view bytes) {
  constexpr size_t kMax = 4096;
  for (;;) {
    Frame frame;
    Refused refused;
    FrameStatus status = ParseServerFrame(bytes, kMax, frame, refused);
    Check(status == FrameStatus::kBad ? !refused.text.empty() : refused.text.empty());
    if (status != FrameStatus::kFrame) return;
    Check(frame.size <= bytes.size() && frame.payload.size() <= kMax);
    Check(frame.payload.data() + frame.payload.size() == bytes.data() + frame.size);
    bytes.remove_prefix(frame.size);
  }
}

// A close is answered with nothing, the code it came with, or the code of a protocol error or of
// text that is not UTF-8: never a code the peer made up.
void AnswerCloses(std::string_view bytes) {
  std::string_view received = bytes.substr(0, 125);
  CloseAnswer answer = AnswerClose(received);
  if (received.empty()) return Check(answer.payload.empty() && !answer.refused);
  if (!answer.refused) return Check(answer.payload == received.substr(0, 2) && answer.code);
  Check(answer.payload == ClosePayload(1002) || answer.payload == ClosePayload(1007));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  DecodeMessage(bytes);
  ReadAcknowledgement(bytes);
  Reassemble(bytes);
  ParseFrames(bytes);
  AnswerCloses(bytes);
  return 0;
}
