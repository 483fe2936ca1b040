#include "internal/output/json_line.h"

namespace orvo::output {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendEscape(std::string& out, unsigned char code) {
  out += "\\u00";
  out += kHex[code >> 4];
  out += kHex[code & 0xf];
}

}  // namespace

std::string JsonLine(const nlohmann::ordered_json& value) {
  const std::string plain =
      value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  // These characters occur only inside strings, so escaping them everywhere keeps the JSON valid;
  // the dump is valid UTF-8, so 0xc2 always starts a two-byte character.
  std::string safe;
  safe.reserve(plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    const auto c = static_cast<unsigned char>(plain[i]);
    const auto next = i + 1 < plain.size() ? static_cast<unsigned char>(plain[i + 1]) : 0;
    if (c == '<' || c == '>' || c == '&' || c == 0x7f) {
      AppendEscape(safe, c);
    } else if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {
      AppendEscape(safe, next);  // a C1 control, U+0080 to U+009F
      ++i;
    } else {
      safe += static_cast<char>(c);
    }
  }
  return safe;
}

void WriteJsonLine(std::ostream& out, const nlohmann::ordered_json& value) {
  out << JsonLine(value) << "\n";
}

}  // namespace orvo::output
