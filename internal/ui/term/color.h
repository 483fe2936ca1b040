// Colours and the colour capability of a terminal. A colour is given at its best (24-bit, a
// 256-colour index or one of the 16 basic colours) and degraded to what the terminal has.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "internal/ui/term/probe.h"

namespace orvo::ui::term {

// What escape sequences an output takes, from none at all to 24-bit colour. kMonochrome takes
// attributes (bold, faint, reverse) but no colour.
enum class ColorProfile { kNone, kMonochrome, kAnsi16, kAnsi256, kTrueColor };

class Color {
 public:
  enum class Kind : uint8_t { kBasic, kIndexed, kRgb };

  // One of the 16 basic colours: 0-7 normal, 8-15 bright.
  static constexpr Color Basic(int index) { return Color(Kind::kBasic, index, 0, 0); }
  static constexpr Color Indexed(int index) { return Color(Kind::kIndexed, index, 0, 0); }
  static constexpr Color Rgb(int r, int g, int b) { return Color(Kind::kRgb, r, g, b); }
  // "#RRGGBB"; anything else is rejected (at compile time when used in a constant).
  static constexpr Color Hex(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') throw std::invalid_argument("colour is not #RRGGBB");
    return Rgb(HexByte(text, 1), HexByte(text, 3), HexByte(text, 5));
  }

  constexpr Kind kind() const { return kind_; }
  constexpr uint8_t r() const { return a_; }
  constexpr uint8_t g() const { return b_; }
  constexpr uint8_t b() const { return c_; }
  constexpr uint8_t index() const { return a_; }

  friend constexpr bool operator==(const Color&, const Color&) = default;

 private:
  constexpr Color(Kind kind, int a, int b, int c)
      : kind_(kind),
        a_(static_cast<uint8_t>(a)),
        b_(static_cast<uint8_t>(b)),
        c_(static_cast<uint8_t>(c)) {}

  static constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("colour has a non-hexadecimal digit");
  }
  static constexpr int HexByte(std::string_view text, size_t at) {
    return HexDigit(text[at]) * 16 + HexDigit(text[at + 1]);
  }

  Kind kind_;
  uint8_t a_;
  uint8_t b_;
  uint8_t c_;
};

// The SGR parameters that set `color` as foreground (or background) under `profile`, degraded
// as needed; empty when the profile takes no colour.
std::string ForegroundParams(Color color, ColorProfile profile);
std::string BackgroundParams(Color color, ColorProfile profile);

// The nearest entry of the 256-colour palette, and of the 16 basic colours.
int NearestIndexed(Color color);
int NearestBasic(Color color);

// The colour capability the environment announces for a terminal (NO_COLOR, FORCE_COLOR,
// COLORTERM, TERM, TERM_PROGRAM), without asking whether the output is one.
ColorProfile ProfileFromEnvironment(const Probe& probe);

// The profile of styled output written to `fd`: kNone when it is no terminal or NO_COLOR is set,
// else what the environment announces.
ColorProfile DetectProfile(int fd, const Probe& probe = CurrentProbe());

// The profile of an interactive view drawn on the terminal `fd`: as DetectProfile, except that a
// terminal always keeps attributes (kMonochrome at least, also under NO_COLOR), since a view
// needs them to show its cursor and selection.
ColorProfile DetectViewProfile(int fd, const Probe& probe = CurrentProbe());

}  // namespace orvo::ui::term
