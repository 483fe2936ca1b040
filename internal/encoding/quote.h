// Quoting outside text for error messages, so it cannot forge output lines.
#pragma once

#include <string>

namespace orvo::encoding {

// The text in double quotes, escaped the way Go's %q escapes: quotes and backslashes; C0
// controls and DEL as \a \b \f \n \r \t \v or \xNN; C1 controls as \u00NN; each byte of invalid
// UTF-8 as \xNN. Every other character stays as it is.
std::string Quote(const std::string& text);
// Whether EscapeControls leaves line ends as they are, for texts that may hold several lines.
enum class LineEnds { kKept, kEscaped };
// The text with its control characters (line ends as `line_ends` says) and its bytes of invalid
// UTF-8 escaped as Quote escapes them, and no quotes added: for outside text shown bare, in table
// cells or list entries, say.
std::string EscapeControls(const std::string& text, LineEnds line_ends = LineEnds::kKept);
// The text with each control character and each byte of invalid UTF-8 replaced by `replacement`:
// for outside text in a grid of cells, where an escape would change the width.
std::string ReplaceControls(const std::string& text, char replacement);
// True when Quote would escape nothing in the text but quotes and backslashes.
bool Printable(const std::string& text);
// The text as it is when it is Printable, else Quote(text): for outside text in lines that show
// it bare when it is harmless.
std::string QuoteUnprintable(const std::string& text);

}  // namespace orvo::encoding
