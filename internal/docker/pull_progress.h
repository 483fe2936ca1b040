// The image pull's progress stream: one JSON object after another, not separated by anything in
// particular. Only the fields the progress display needs are read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "internal/docker/engine/connection.h"
#include "internal/encoding/json.h"

namespace orvo::docker {

struct PullMessage {
  std::string status = {};
  std::string id = {};
  int64_t current = 0;
  int64_t total = 0;
  // The engine's own failure text, when the message reports one.
  std::optional<std::string> error = {};
};

class PullMessageDecoder {
 public:
  // The most one message may take, as an answer's body may: an engine that never ends one is
  // refused there instead of filling memory.
  static constexpr size_t kMaxMessage = 1 << 20;

  explicit PullMessageDecoder(engine::Connection& stream) : stream_(stream) {}
  // The next message; nothing at the end of the stream. Throws orvo::Error when the bytes are
  // no JSON object, the stream ends inside one, one nests deeper than encoding::kMaxJsonDepth
  // levels, or one is longer than kMaxMessage (refused at its first byte past that).
  std::optional<PullMessage> Next();
  // How many bytes the search for messages' ends has looked at: each byte read once, however
  // the stream was cut into reads.
  size_t scanned() const { return scanned_; }

 private:
  // Where the brackets of the message being read stand after the bytes looked at so far.
  struct Scan {
    size_t length = 0;  // bytes of the message looked at
    encoding::JsonNesting nesting;
  };

  bool Fill();
  // Looks at the bytes read since the last call; the message's length once it is complete, or 0.
  size_t ScanFurther();

  engine::Connection& stream_;
  std::string buffer_;
  size_t start_ = 0;  // where the message being read starts in buffer_
  Scan scan_;
  size_t scanned_ = 0;
};

}  // namespace orvo::docker
