// Quoting outside text for error messages, so it cannot forge output lines.
#pragma once

#include <string>

namespace orvo::encoding {

// The text in double quotes, with quotes and backslashes escaped and control bytes as \xNN.
std::string Quote(const std::string& text);
// The text as it is when it holds no control byte, else Quote(text): for outside text in lines
// that show it bare when it is harmless.
std::string QuoteUnprintable(const std::string& text);

}  // namespace orvo::encoding
