// Peer and file JSON, read with its nesting bounded. The JSON library parses any depth, but it
// copies, compares and prints a value recursively, one stack frame per level: a value of tens of
// thousands of levels would overflow the stack the first time it was copied or printed. Read peer
// values by reference all the same, and show them in errors only as an excerpt.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace orvo::encoding {

// Real answers nest under 10 levels.
inline constexpr int kMaxJsonDepth = 64;

// Follows JSON text a byte at a time through its strings, arrays and objects, so that a reader
// can tell where a value ends or how deep it nests without parsing it. Malformed text is followed
// as far as its brackets and quotes go; the parser judges the rest.
class JsonNesting {
 public:
  // Takes the next byte; true when it stood outside every string and was no quote, as a byte
  // that ends a value at the top level does.
  bool Take(char c) {
    if (in_string_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        in_string_ = false;
      }
      return false;
    }
    if (c == '"') {
      in_string_ = true;
      return false;
    }
    if (c == '{' || c == '[') {
      ++depth_;
    } else if (c == '}' || c == ']') {
      --depth_;
    }
    return true;
  }
  // Arrays and objects open around the next byte.
  int depth() const { return depth_; }

 private:
  int depth_ = 0;
  bool in_string_ = false;
  bool escaped_ = false;
};

// `text` as JSON, or a discarded value (is_discarded()) when it nests arrays and objects deeper
// than kMaxJsonDepth levels anywhere in it, or is no JSON up to its end or its first NUL byte
// outside a string, where the JSON library ends its input ("[1]\0x" is [1]). When `problem` is
// given it receives why: the parser's message without the library's "[json.exception...] " tag,
// or "nested deeper than 64 levels".
// Json is nlohmann::json or nlohmann::ordered_json.
template <typename Json = nlohmann::json>
Json ParseJson(std::string_view text, std::string* problem = nullptr);

// The member `key` of `object`, read in place; null when it is absent or `object` is no object.
const nlohmann::json& JsonMember(const nlohmann::json& object, std::string_view key);

// The string member `key` of `object`; empty when it is absent or of another type, or `object`
// is no object.
std::string JsonString(const nlohmann::json& object, std::string_view key);

// At most `max_bytes` of the value's JSON text, "..." ending a shortened one: what an error may
// show of a peer's value.
std::string JsonExcerpt(const nlohmann::json& value, size_t max_bytes = 40);

}  // namespace orvo::encoding
