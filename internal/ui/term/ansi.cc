/*
 * Builds the cursor and SGR escape sequences the toolkit writes, and measures escape sequences
 * found inside text so that they can be skipped.
 */
#include "internal/ui/term/ansi.h"

namespace orvo::ui::term::ansi {

std::string CursorUp(int rows) {
  // A count of zero would still move one row, since a CSI parameter of 0 is read as the default 1,
  // so nothing is written instead.
  if (rows <= 0) return "";
  return "\x1b[" + std::to_string(rows) + "A";
}

std::string CursorTo(int row, int column) {
  // CUP counts from 1, so (0, 0) becomes ESC[1;1H.
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

std::string Sgr(std::string_view params) {
  if (params.empty()) return "";
  return "\x1b[" + std::string(params) + "m";
}

size_t EscapeLength(std::string_view text, size_t pos) {
  const size_t start = pos;
  if (pos + 1 >= text.size()) return text.size() - start;
  const char kind = text[pos + 1];
  pos += 2;
  if (kind == '[') {
    while (pos < text.size()) {
      const auto byte = static_cast<unsigned char>(text[pos++]);
      // A CSI sequence ends at its first byte in 0x40-0x7E, so "ESC[31m" measures 5.
      if (byte >= 0x40 && byte <= 0x7E) break;
    }
    return pos - start;
  }
  if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
    while (pos < text.size()) {
      if (text[pos] == '\a') return pos + 1 - start;
      if (text[pos] == '\x1b' && pos + 1 < text.size() && text[pos + 1] == '\\') {
        return pos + 2 - start;
      }
      ++pos;
    }
    return pos - start;
  }
  return 2;
}

}  // namespace orvo::ui::term::ansi
