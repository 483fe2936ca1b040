// How many terminal cells text takes: East Asian wide and fullwidth characters take two, combining
// marks and other zero-width characters none, control characters none, everything else one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvo::ui::term {

// 0, 1 or 2.
int RuneWidth(char32_t rune);

// The cells one line of text takes, escape sequences skipped.
int TextWidth(std::string_view text);

// The widest of the lines of `text` (split at '\n').
int BlockWidth(std::string_view text);

// The lines of plain `text` (split at '\n') broken at blanks so that each takes at most `width`
// cells; runs of blanks between words become one. A word wider than `width` keeps a line of its
// own, left for the renderer to cut. A width of 0 or less breaks only at '\n'.
std::vector<std::string> WrapWords(std::string_view text, int width);

}  // namespace orvo::ui::term
