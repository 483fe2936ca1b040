// How many terminal cells text takes: East Asian wide and fullwidth characters take two, combining
// marks and other zero-width characters none, control characters none, everything else one.
#pragma once

#include <string>
#include <string_view>

namespace orvo::ui::term {

// 0, 1 or 2.
int RuneWidth(char32_t rune);

// The cells one line of text takes, escape sequences skipped.
int TextWidth(std::string_view text);

// The widest of the lines of `text` (split at '\n').
int BlockWidth(std::string_view text);

}  // namespace orvo::ui::term
