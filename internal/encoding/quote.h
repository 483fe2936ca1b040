// Quoting outside text for error messages, so it cannot forge output lines.
#pragma once

#include <string>

namespace orvo::encoding {

// The text in double quotes, with quotes and backslashes escaped and control bytes as \xNN.
std::string Quote(const std::string& text);

}  // namespace orvo::encoding
