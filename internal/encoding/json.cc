#include "internal/encoding/json.h"

namespace orvo::encoding {
namespace {

bool NestsTooDeep(std::string_view text) {
  JsonNesting nesting;
  for (char c : text) {
    nesting.Take(c);
    if (nesting.depth() > kMaxJsonDepth) return true;
  }
  return false;
}

std::string WithoutTag(const std::exception& error) {
  std::string text = error.what();
  if (size_t end = text.find("] "); text.starts_with("[json.exception.") && end != text.npos) {
    text.erase(0, end + 2);
  }
  return text;
}

}  // namespace

template <typename Json>
Json ParseJson(std::string_view text, std::string* problem) {
  // Counted before parsing: the parser itself would take any depth.
  if (NestsTooDeep(text)) {
    if (problem != nullptr)
      *problem = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return Json(Json::value_t::discarded);
  }
  try {
    return Json::parse(text);
  } catch (const typename Json::exception& error) {
    if (problem != nullptr) *problem = WithoutTag(error);
    return Json(Json::value_t::discarded);
  }
}

template nlohmann::json ParseJson<nlohmann::json>(std::string_view, std::string*);
template nlohmann::ordered_json ParseJson<nlohmann::ordered_json>(std::string_view, std::string*);

const nlohmann::json& JsonMember(const nlohmann::json& object, std::string_view key) {
  static const nlohmann::json kNull;
  if (!object.is_object()) return kNull;
  auto it = object.find(key);
  return it != object.end() ? *it : kNull;
}

std::string JsonString(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json& member = JsonMember(object, key);
  return member.is_string() ? member.get<std::string>() : std::string();
}

std::string JsonExcerpt(const nlohmann::json& value, size_t max_bytes) {
  std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() <= max_bytes) return text;
  // Cut before a UTF-8 continuation byte, not inside a character.
  size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "...";
}

}  // namespace orvo::encoding
