#include "internal/encoding/utf8.h"

namespace orvo::encoding {
namespace {

// Length of the sequence a lead byte starts, 0 for a byte that cannot lead.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

char32_t DecodeRune(std::string_view text, size_t* pos) {
  const auto lead = static_cast<unsigned char>(text[*pos]);
  const size_t length = SequenceLength(lead);
  if (length == 1) {
    ++*pos;
    return lead;
  }
  if (length == 0 || *pos + length > text.size()) {
    ++*pos;
    return kReplacementRune;
  }
  char32_t rune = lead & (0xFF >> (length + 1));
  for (size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[*pos + i]);
    if (!IsContinuation(byte)) {
      ++*pos;
      return kReplacementRune;
    }
    rune = (rune << 6) | (byte & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (rune < kMinimum[length] || (rune >= 0xD800 && rune <= 0xDFFF) || rune > 0x10FFFF) {
    ++*pos;
    return kReplacementRune;
  }
  *pos += length;
  return rune;
}

bool EndsInPartialRune(std::string_view text) {
  // A sequence is at most 4 bytes, so only the last 3 bytes can hold an unfinished one.
  const size_t from = text.size() > 3 ? text.size() - 3 : 0;
  for (size_t i = text.size(); i > from; --i) {
    const auto byte = static_cast<unsigned char>(text[i - 1]);
    if (IsContinuation(byte)) continue;
    const size_t length = SequenceLength(byte);
    return length > 1 && text.size() - (i - 1) < length;
  }
  return false;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    // Invalid bytes decode one at a time; an encoded U+FFFD takes three.
    if (DecodeRune(text, &pos) == kReplacementRune && pos - start == 1) return false;
  }
  return true;
}

void AppendRune(std::string& out, char32_t rune) {
  if (rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) rune = kReplacementRune;
  if (rune < 0x80) {
    out += static_cast<char>(rune);
  } else if (rune < 0x800) {
    out += static_cast<char>(0xC0 | (rune >> 6));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  } else if (rune < 0x10000) {
    out += static_cast<char>(0xE0 | (rune >> 12));
    out += static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (rune >> 18));
    out += static_cast<char>(0x80 | ((rune >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  }
}

std::u32string ToRunes(std::string_view text) {
  std::u32string runes;
  for (size_t pos = 0; pos < text.size();) runes += DecodeRune(text, &pos);
  return runes;
}

std::string FromRunes(std::u32string_view runes) {
  std::string out;
  for (char32_t rune : runes) AppendRune(out, rune);
  return out;
}

}  // namespace orvo::encoding
