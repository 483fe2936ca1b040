// Escape sequences the toolkit writes, and the rule for skipping the ones found in styled text.
#pragma once

#include <string>
#include <string_view>

namespace orvo::ui::term::ansi {

inline constexpr std::string_view kReset = "\x1b[0m";
inline constexpr std::string_view kEraseLineRight = "\x1b[K";
inline constexpr std::string_view kEraseBelow = "\x1b[J";
inline constexpr std::string_view kEraseScreen = "\x1b[2J";
inline constexpr std::string_view kCursorHome = "\x1b[H";
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kEnterAltScreen = "\x1b[?1049h";
inline constexpr std::string_view kLeaveAltScreen = "\x1b[?1049l";
inline constexpr std::string_view kEnableBracketedPaste = "\x1b[?2004h";
inline constexpr std::string_view kDisableBracketedPaste = "\x1b[?2004l";
// Presses, releases and the wheel reported (1000), in the SGR encoding (1006).
inline constexpr std::string_view kEnableMouse = "\x1b[?1000h\x1b[?1006h";
inline constexpr std::string_view kDisableMouse = "\x1b[?1006l\x1b[?1000l";

std::string CursorUp(int rows);
// Moves to a 0-based row and column.
std::string CursorTo(int row, int column);
// "ESC [ params m"; empty params give an empty text, not a reset.
std::string Sgr(std::string_view params);

// The length of the escape sequence at `pos` (where text[pos] is ESC): a CSI sequence up to its
// final byte, an OSC or other string sequence up to BEL or ESC backslash, or ESC and one byte.
// An unfinished sequence runs to the end of the text.
size_t EscapeLength(std::string_view text, size_t pos);

// The text without its escape sequences.
std::string Strip(std::string_view text);

}  // namespace orvo::ui::term::ansi
