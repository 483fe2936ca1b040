#include "internal/docker/pull_progress.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "internal/encoding/json.h"
#include "internal/error.h"

namespace orvo::docker {
namespace {

int64_t IntegerOr0(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

PullMessage Decode(std::string_view text) {
  std::string problem;
  const nlohmann::json json = encoding::ParseJson(text, &problem);
  if (json.is_discarded()) throw Error(problem);
  if (!json.is_object()) throw Error("message is not a JSON object");
  PullMessage message{.status = encoding::JsonString(json, "status"),
                      .id = encoding::JsonString(json, "id")};
  if (auto detail = json.find("progressDetail"); detail != json.end() && detail->is_object()) {
    message.current = IntegerOr0(*detail, "current");
    message.total = IntegerOr0(*detail, "total");
  }
  if (auto detail = json.find("errorDetail"); detail != json.end() && detail->is_object()) {
    message.error = encoding::JsonString(*detail, "message");
  }
  if (auto error = encoding::JsonString(json, "error"); !error.empty()) message.error = error;
  return message;
}

}  // namespace

bool PullMessageDecoder::Fill() {
  char chunk[8192];
  size_t n = stream_.Read(chunk, sizeof chunk);
  if (n == 0) return false;
  buffer_.erase(0, start_);
  start_ = 0;
  buffer_.append(chunk, n);
  return true;
}

// Objects and arrays are matched by their brackets outside strings; the parser checks the rest.
size_t PullMessageDecoder::ScanFurther() {
  if (scan_.length == 0) {
    while (start_ < buffer_.size() && std::isspace(static_cast<unsigned char>(buffer_[start_]))) {
      ++start_;
      ++scanned_;
    }
  }
  const size_t end = buffer_.size();
  for (size_t i = start_ + scan_.length; i < end; ++i) {
    ++scanned_;
    // Refused at the first byte past the bound, however the engine's bytes were cut into reads.
    if (++scan_.length > kMaxMessage) throw Error("message longer than 1 MiB");
    // The last bracket closed, or no object at all: the parser says what it is.
    if (scan_.nesting.Take(buffer_[i]) && scan_.nesting.depth() <= 0) return scan_.length;
  }
  return 0;
}

std::optional<PullMessage> PullMessageDecoder::Next() {
  for (;;) {
    if (size_t length = ScanFurther(); length > 0) {
      std::string_view text = std::string_view(buffer_).substr(start_, length);
      start_ += length;
      scan_ = {};
      return Decode(text);
    }
    if (!Fill()) {
      if (scan_.length == 0) return std::nullopt;
      throw Error("unexpected EOF");
    }
  }
}

}  // namespace orvo::docker
