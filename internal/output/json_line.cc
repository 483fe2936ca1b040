#include "internal/output/json_line.h"

namespace orvo::output {

std::string JsonLine(const nlohmann::ordered_json& value) {
  const std::string plain =
      value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  // These bytes occur only inside strings, so replacing them everywhere keeps the JSON valid.
  std::string safe;
  safe.reserve(plain.size());
  for (char c : plain) {
    switch (c) {
      case '<':
        safe += "\\u003c";
        break;
      case '>':
        safe += "\\u003e";
        break;
      case '&':
        safe += "\\u0026";
        break;
      default:
        safe += c;
    }
  }
  return safe;
}

void WriteJsonLine(std::ostream& out, const nlohmann::ordered_json& value) {
  out << JsonLine(value) << "\n";
}

}  // namespace orvo::output
