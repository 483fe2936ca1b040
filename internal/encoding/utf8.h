// UTF-8 decoding and encoding. Invalid bytes decode as U+FFFD, one byte at a time, so that any
// input can be walked without failing.
#pragma once

#include <string>
#include <string_view>

namespace orvo::encoding {

inline constexpr char32_t kReplacementRune = 0xFFFD;

// Decodes the rune that starts at `*pos` and moves `*pos` past it. `*pos` must be before the end.
char32_t DecodeRune(std::string_view text, size_t* pos);

// True when `text` ends in the first bytes of a multi-byte sequence that more bytes could finish.
bool EndsInPartialRune(std::string_view text);

// True when every byte of `text` belongs to a valid sequence (an encoded U+FFFD counts as valid).
bool IsValidUtf8(std::string_view text);

void AppendRune(std::string& out, char32_t rune);

std::u32string ToRunes(std::string_view text);
std::string FromRunes(std::u32string_view runes);

}  // namespace orvo::encoding
