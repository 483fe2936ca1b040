#include "internal/encoding/quote.h"

#include <string_view>

#include "internal/encoding/utf8.h"

namespace orvo::encoding {
namespace {

constexpr char kHex[] = "0123456789abcdef";

bool IsControl(char32_t rune) { return rune < 0x20 || (rune >= 0x7f && rune <= 0x9f); }

// The rune at `*pos`, moving past it; sets `*invalid` for a byte that starts no valid sequence.
char32_t NextRune(std::string_view text, size_t* pos, bool* invalid) {
  const size_t start = *pos;
  const char32_t rune = DecodeRune(text, pos);
  *invalid = rune == kReplacementRune && *pos - start == 1;
  return rune;
}

void AppendHexByte(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xf];
}

void AppendControl(std::string& out, char32_t rune) {
  switch (rune) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\v':
      out += "\\v";
      return;
  }
  if (rune <= 0x7f) return AppendHexByte(out, static_cast<unsigned char>(rune));
  out += "\\u00";
  out += kHex[rune >> 4];
  out += kHex[rune & 0xf];
}

// Appends `text` with its invalid bytes and control characters escaped; `quoted` text also has
// its quotes and backslashes escaped; `keep_line_ends` leaves line ends as they are.
void AppendEscaped(std::string& out, const std::string& text, bool quoted, bool keep_line_ends) {
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    bool invalid = false;
    const char32_t rune = NextRune(text, &pos, &invalid);
    if (invalid) {
      AppendHexByte(out, static_cast<unsigned char>(text[start]));
    } else if (quoted && (rune == '"' || rune == '\\')) {
      out += '\\';
      out += static_cast<char>(rune);
    } else if (IsControl(rune) && !(keep_line_ends && rune == '\n')) {
      AppendControl(out, rune);
    } else {
      out.append(text, start, pos - start);
    }
  }
}

}  // namespace

std::string Quote(const std::string& text) {
  std::string out = "\"";
  AppendEscaped(out, text, /*quoted=*/true, /*keep_line_ends=*/false);
  return out + "\"";
}

std::string EscapeControls(const std::string& text, LineEnds line_ends) {
  if (Printable(text)) return text;
  std::string out;
  AppendEscaped(out, text, /*quoted=*/false, line_ends == LineEnds::kKept);
  return out;
}

std::string ReplaceControls(const std::string& text, char replacement) {
  if (Printable(text)) return text;
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    bool invalid = false;
    const char32_t rune = NextRune(text, &pos, &invalid);
    if (invalid || IsControl(rune)) {
      out += replacement;
    } else {
      out.append(text, start, pos - start);
    }
  }
  return out;
}

bool Printable(const std::string& text) {
  for (size_t pos = 0; pos < text.size();) {
    bool invalid = false;
    if (IsControl(NextRune(text, &pos, &invalid)) || invalid) return false;
  }
  return true;
}

std::string QuoteUnprintable(const std::string& text) {
  return Printable(text) ? text : Quote(text);
}

}  // namespace orvo::encoding
