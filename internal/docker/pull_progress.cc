#include "internal/docker/pull_progress.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "internal/error.h"

namespace orvo::docker {
namespace {

// The length of the JSON value that starts `text`, or 0 while it is incomplete. Objects and
// arrays are matched by their brackets outside strings; the parser checks the rest.
size_t CompleteValueLength(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth <= 0) return i + 1;
    } else if (depth == 0) {
      return i + 1;  // no object: let the parser say what it is
    }
  }
  return 0;
}

int64_t IntegerOr0(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

std::string StringOrEmpty(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

PullMessage Decode(std::string_view text) {
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw Error(e.what());
  }
  if (!json.is_object()) throw Error("message is not a JSON object");
  PullMessage message{.status = StringOrEmpty(json, "status"), .id = StringOrEmpty(json, "id")};
  if (auto detail = json.find("progressDetail"); detail != json.end() && detail->is_object()) {
    message.current = IntegerOr0(*detail, "current");
    message.total = IntegerOr0(*detail, "total");
  }
  if (auto detail = json.find("errorDetail"); detail != json.end() && detail->is_object()) {
    message.error = StringOrEmpty(*detail, "message");
  }
  if (auto error = StringOrEmpty(json, "error"); !error.empty()) message.error = error;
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

std::optional<PullMessage> PullMessageDecoder::Next() {
  for (;;) {
    while (start_ < buffer_.size() && std::isspace(static_cast<unsigned char>(buffer_[start_]))) {
      ++start_;
    }
    std::string_view rest = std::string_view(buffer_).substr(start_);
    if (size_t length = rest.empty() ? 0 : CompleteValueLength(rest); length > 0) {
      start_ += length;
      return Decode(rest.substr(0, length));
    }
    if (!Fill()) {
      if (rest.empty()) return std::nullopt;
      throw Error("unexpected EOF");
    }
  }
}

}  // namespace orvo::docker
