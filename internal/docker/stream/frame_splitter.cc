/*
 * Feed runs a two-state loop. With no payload left, it gathers header bytes, possibly across
 * calls, and TakeHeader decodes the kind and length once all eight are in. Otherwise it passes as
 * much payload as the current bytes hold to the sink, or, for an engine error frame, gathers it as
 * text and throws once the frame ends. Finish throws if input stops inside a header or payload.
 */
#include "internal/docker/stream/frame_splitter.h"

#include <algorithm>
#include <string>

#include "internal/error.h"

namespace orvo::docker::stream {
namespace {

constexpr unsigned char kStdin = 0;
constexpr unsigned char kStdout = 1;
constexpr unsigned char kStderr = 2;
constexpr unsigned char kSystemError = 3;
// Enough of the engine's error text for the user; the rest of the frame is read and dropped.
constexpr size_t kErrorTextLimit = 4096;

}  // namespace

void FrameSplitter::TakeHeader() {
  header_size_ = 0;
  // Big-endian length from bytes 4 to 7; bytes 1 to 3 are not read, so 00 00 01 02 there gives
  // 258.
  payload_left_ = static_cast<uint32_t>(header_[4]) << 24 |
                  static_cast<uint32_t>(header_[5]) << 16 | static_cast<uint32_t>(header_[6]) << 8 |
                  static_cast<uint32_t>(header_[7]);
  system_error_ = false;
  switch (header_[0]) {
    case kStdin:  // the engine never sends these; shown as output should one come
    case kStdout:
      kind_ = FrameKind::kStdout;
      break;
    case kStderr:
      kind_ = FrameKind::kStderr;
      break;
    case kSystemError:
      system_error_ = true;
      error_text_.clear();
      break;
    default:
      throw Error("unrecognized stream header: kind " + std::to_string(header_[0]));
  }
  // An empty error frame has no payload to end in a throw inside Feed, so it throws here.
  if (system_error_ && payload_left_ == 0) throw Error("error from the engine");
}

void FrameSplitter::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    // A zero-length stdout frame leaves this at 0, so the next bytes start a new header.
    if (payload_left_ == 0) {
      const size_t take = std::min(header_.size() - header_size_, bytes.size());
      std::copy_n(bytes.begin(), take, header_.begin() + header_size_);
      header_size_ += take;
      bytes.remove_prefix(take);
      if (header_size_ == header_.size()) TakeHeader();
      continue;
    }
    // substr clamps to what is left of bytes, so a payload split across reads passes on in pieces.
    const std::string_view piece = bytes.substr(0, payload_left_);
    bytes.remove_prefix(piece.size());
    payload_left_ -= static_cast<uint32_t>(piece.size());
    if (!system_error_) {
      sink_(kind_, piece);
      continue;
    }
    // Appends only up to the limit: with 4000 characters already held, 96 more are kept and the
    // rest is dropped.
    error_text_ += piece.substr(0, kErrorTextLimit - std::min(kErrorTextLimit, error_text_.size()));
    if (payload_left_ == 0) throw Error(error_text_);
  }
}

void FrameSplitter::Finish() const {
  // A clean end lies only between frames, with no header bytes held and no payload owed.
  if (header_size_ > 0 || payload_left_ > 0) throw Error("unexpected EOF");
}

}  // namespace orvo::docker::stream
