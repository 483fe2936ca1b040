// Styled text: colours, attributes, padding and a frame. A Style is an immutable value, built
// with chained calls that each return a changed copy, so styles can be constants.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/ui/term/color.h"

namespace orvo::ui::term {

// The characters of a frame; each takes one cell.
struct BorderChars {
  std::string_view top, bottom, left, right;
  std::string_view top_left, top_right, bottom_left, bottom_right;
};

// Curved corners: U+256D, U+256E, U+2570, U+256F with U+2500 and U+2502.
inline constexpr BorderChars kRoundedBorder{"─", "─", "│", "│", "╭", "╮", "╰", "╯"};
inline constexpr BorderChars kLightBorder{"─", "─", "│", "│", "┌", "┐", "└", "┘"};

class Style {
 public:
  constexpr Style() = default;

  constexpr Style Foreground(Color color) const { return With(&Style::foreground_, color); }
  constexpr Style Background(Color color) const { return With(&Style::background_, color); }
  constexpr Style Bold(bool on = true) const { return With(&Style::bold_, on); }
  constexpr Style Faint(bool on = true) const { return With(&Style::faint_, on); }
  constexpr Style Italic(bool on = true) const { return With(&Style::italic_, on); }
  constexpr Style Underline(bool on = true) const { return With(&Style::underline_, on); }
  constexpr Style Reverse(bool on = true) const { return With(&Style::reverse_, on); }
  constexpr Style Border(const BorderChars& chars) const { return With(&Style::border_, &chars); }
  constexpr Style BorderForeground(Color color) const {
    return With(&Style::border_foreground_, color);
  }
  // Blank lines above and below, blank cells left and right.
  constexpr Style Padding(int vertical, int horizontal) const {
    Style copy = *this;
    copy.padding_top_ = copy.padding_bottom_ = vertical;
    copy.padding_left_ = copy.padding_right_ = horizontal;
    return copy;
  }

  // Renders `text` with the colour profile of standard output (DetectProfile(1)).
  std::string Render(std::string_view text) const;
  // Renders `text`: every line (split at '\n', tabs as four blanks) left-aligned and filled with
  // blanks to the widest line, styled, padded, and framed when the style has a frame. Lines are
  // joined by '\n', with none after the last. The profile decides which escape sequences appear;
  // padding and frame are drawn under every profile.
  std::string Render(std::string_view text, ColorProfile profile) const;

  // The SGR parameters of the text attributes and colours under `profile` ("1;38;2;1;2;3").
  std::string TextParams(ColorProfile profile) const;

 private:
  template <typename T, typename V>
  constexpr Style With(T Style::*member, V value) const {
    Style copy = *this;
    copy.*member = value;
    return copy;
  }

  std::optional<Color> foreground_;
  std::optional<Color> background_;
  bool bold_ = false;
  bool faint_ = false;
  bool italic_ = false;
  bool underline_ = false;
  bool reverse_ = false;
  const BorderChars* border_ = nullptr;
  std::optional<Color> border_foreground_;
  int padding_top_ = 0;
  int padding_bottom_ = 0;
  int padding_left_ = 0;
  int padding_right_ = 0;
};

// `text` between the SGR sequence of `params` and a reset; `text` alone when params are empty.
std::string Wrap(std::string_view params, std::string_view text);

// Splits at '\n'; an empty text is one empty line, and a final '\n' leaves an empty last line.
std::vector<std::string> SplitLines(std::string_view text);

// `count` copies of `unit`.
std::string Repeat(std::string_view unit, int count);

}  // namespace orvo::ui::term
