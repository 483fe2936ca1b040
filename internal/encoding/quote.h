// Quoting outside text for error messages, so it cannot forge output lines.
#pragma once

#include <string>

namespace orvo::encoding {

// The text in double quotes, escaped the way Go's %q escapes: quotes and backslashes; C0
// controls and DEL as \a \b \f \n \r \t \v or \xNN; C1 controls as \u00NN; each byte of invalid
// UTF-8 as \xNN. Every other character stays as it is.
std::string Quote(const std::string& text);
// The text as it is when Quote would escape nothing in it but quotes and backslashes, else
// Quote(text): for outside text in lines that show it bare when it is harmless.
std::string QuoteUnprintable(const std::string& text);

}  // namespace orvo::encoding
