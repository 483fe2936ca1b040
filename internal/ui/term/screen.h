// A grid of character cells that views draw styled text into, and the conversion between styled
// text and cells that width-aware clipping rests on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvo::ui::term {

// One cell: a printable character with the combining marks that follow it, and the pen (the SGR
// sequences in force) it was drawn with. A wide character takes two cells; the second holds an
// empty text with width 0.
struct Glyph {
  std::string text = " ";
  int width = 1;
  std::string pen;
  friend bool operator==(const Glyph&, const Glyph&) = default;
};

// The glyphs of one line of styled text. SGR sequences set the pen; other escape sequences and
// control characters are dropped.
std::vector<Glyph> ParseLine(std::string_view line);

// Styled text for the glyphs, changing the pen only where it changes and ending with a reset
// when a pen was in force.
std::string JoinGlyphs(const std::vector<Glyph>& glyphs);

// The line cut to `width` cells; a wide character that would cross the edge is left out.
std::string Truncate(std::string_view line, int width);

// A fixed-size grid, blank at first.
class Screen {
 public:
  Screen(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }

  // Draws the lines of `text` with their first cell at column x, row y; what falls outside the
  // grid is clipped, and a wide character cut by the right edge becomes a blank. Characters
  // drawn over half of a wide character blank its other half.
  void Draw(int x, int y, std::string_view text);
  void Clear();

  // Each row as styled text, trailing unstyled blanks removed.
  std::vector<std::string> Lines() const;
  // The rows joined by '\n'.
  std::string String() const;

 private:
  void Put(int x, int y, const Glyph& glyph);
  void Release(int x, int y);

  int width_;
  int height_;
  std::vector<std::vector<Glyph>> rows_;
};

}  // namespace orvo::ui::term
