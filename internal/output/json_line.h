// Plain JSON records (not API messages) as one compact line, for results the tool builds itself.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

namespace orvo::output {

// `value` without blanks, keys in the value's own order, "<", ">" and "&" written as \u003c,
// \u003e and \u0026 so that the line is safe inside HTML, and DEL and the C1 controls as \u007f
// and \u0080 to \u009f (as the API messages' JSON has them), so that no terminal acts on them;
// bytes that are no UTF-8 become U+FFFD.
std::string JsonLine(const nlohmann::ordered_json& value);

// JsonLine(value) and one line end.
void WriteJsonLine(std::ostream& out, const nlohmann::ordered_json& value);

}  // namespace orvo::output
