// The image pull's progress stream: one JSON object after another, not separated by anything in
// particular. Only the fields the progress display needs are read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "internal/docker/engine/connection.h"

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
  explicit PullMessageDecoder(engine::Connection& stream) : stream_(stream) {}
  // The next message; nothing at the end of the stream. Throws orvo::Error when the bytes are
  // no JSON object or the stream ends inside one.
  std::optional<PullMessage> Next();

 private:
  bool Fill();

  engine::Connection& stream_;
  std::string buffer_;
  size_t start_ = 0;
};

}  // namespace orvo::docker
