// The engine's multiplexed attach stream taken apart: frames of an 8-byte header (stream kind,
// three zero bytes, big-endian 32-bit payload length) and the payload, split anywhere across
// reads. Payloads are passed on as they arrive, so a large frame is never held whole.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace orvo::docker::stream {

enum class FrameKind { kStdout, kStderr };

class FrameSplitter {
 public:
  using Sink = std::function<void(FrameKind kind, std::string_view payload)>;

  explicit FrameSplitter(Sink sink) : sink_(std::move(sink)) {}

  // Throws orvo::Error on a header of an unknown kind, or the engine's own error frame.
  void Feed(std::string_view bytes);
  // At the end of the stream: throws "unexpected EOF" inside a frame.
  void Finish() const;

 private:
  void TakeHeader();

  Sink sink_;
  std::array<unsigned char, 8> header_{};
  size_t header_size_ = 0;
  FrameKind kind_ = FrameKind::kStdout;
  bool system_error_ = false;  // the engine's own error: gathered, then thrown
  std::string error_text_;
  uint32_t payload_left_ = 0;
};

}  // namespace orvo::docker::stream
