/*
 * Parses styled text into one Glyph per terminal cell and back, and keeps a Screen grid of such
 * cells that text is drawn into at a position. A wide character takes its cell plus a following
 * width-0 placeholder. ParseLine creates that pair, Put keeps the halves together, and JoinGlyphs
 * skips placeholders when rebuilding text.
 */
#include "internal/ui/term/screen.h"

#include "internal/ui/term/ansi.h"
#include "internal/ui/term/style.h"
#include "internal/ui/term/utf8.h"
#include "internal/ui/term/width.h"

namespace orvo::ui::term {
namespace {

// Applies one escape sequence to the pen: SGR sequences change it, others leave it.
void ApplyEscape(std::string_view sequence, std::string& pen) {
  // Sequences that are not SGR vanish from the parsed line, since only the pen carries escape text
  // into glyphs.
  if (sequence.size() < 3 || sequence[1] != '[' || sequence.back() != 'm') return;
  const std::string_view params = sequence.substr(2, sequence.size() - 3);
  // A reset empties the pen, and "0;..." resets before applying the rest; any other SGR is
  // appended, so the pen holds every sequence since the last reset.
  if (params.empty() || params == "0") {
    pen.clear();
  } else if (params.starts_with("0;")) {
    pen = ansi::Sgr(params.substr(2));
  } else {
    pen += sequence;
  }
}

const Glyph kBlank{};

}  // namespace

std::vector<Glyph> ParseLine(std::string_view line) {
  std::vector<Glyph> glyphs;
  std::string pen;
  for (size_t pos = 0; pos < line.size();) {
    if (line[pos] == '\x1b') {
      const size_t length = ansi::EscapeLength(line, pos);
      ApplyEscape(line.substr(pos, length), pen);
      pos += length;
      continue;
    }
    const size_t start = pos;
    const char32_t rune = DecodeRune(line, &pos);
    const int width = RuneWidth(rune);
    if (width == 0) {
      // Combining marks join the character before them; controls are dropped.
      const bool control = rune < 0x20 || (rune >= 0x7F && rune < 0xA0);
      // A mark at the start of a line has no base and is dropped; after a wide character it joins
      // the wide glyph, not its placeholder.
      if (!control && !glyphs.empty()) {
        Glyph& base = glyphs.back().width == 0 && glyphs.size() > 1 ? glyphs[glyphs.size() - 2]
                                                                    : glyphs.back();
        base.text.append(line.substr(start, pos - start));
      }
      continue;
    }
    glyphs.push_back(Glyph{std::string(line.substr(start, pos - start)), width, pen});
    if (width == 2) glyphs.push_back(Glyph{"", 0, pen});
  }
  return glyphs;
}

std::string JoinGlyphs(const std::vector<Glyph>& glyphs) {
  std::string out;
  std::string pen;
  for (const Glyph& glyph : glyphs) {
    if (glyph.width == 0) continue;
    // A style is emitted only where the pen changes, with a reset before leaving a styled run and
    // one at the end, so no style leaks past the line.
    if (glyph.pen != pen) {
      if (!pen.empty()) out += ansi::kReset;
      out += glyph.pen;
      pen = glyph.pen;
    }
    out += glyph.text;
  }
  if (!pen.empty()) out += ansi::kReset;
  return out;
}

std::string Truncate(std::string_view line, int width) {
  // A line that fits comes back as given, escape sequences included.
  if (TextWidth(line) <= width) return std::string(line);
  std::vector<Glyph> glyphs = ParseLine(line);
  int used = 0;
  size_t keep = 0;
  while (keep < glyphs.size()) {
    const int next = glyphs[keep].width;
    // A wide character that would straddle the limit is dropped whole, e.g. "漢字漢字" at width 5
    // keeps 4 cells.
    if (used + next > width) break;
    used += next;
    keep += next == 2 ? 2 : 1;
  }
  glyphs.resize(keep);
  return JoinGlyphs(glyphs);
}

Screen::Screen(int width, int height)
    : width_(width < 0 ? 0 : width),
      height_(height < 0 ? 0 : height),
      rows_(height_, std::vector<Glyph>(width_)) {}

void Screen::Clear() {
  for (auto& row : rows_) row.assign(width_, kBlank);
}

// Keeps the pair rule before row[x] is overwritten: the orphaned half becomes a one-cell space
// with its own pen.
void Screen::Release(int x, int y) {
  std::vector<Glyph>& row = rows_[y];
  // Overwriting either half of a wide character blanks the other half.
  if (row[x].width == 0 && x > 0) row[x - 1] = Glyph{" ", 1, row[x - 1].pen};
  if (row[x].width == 2 && x + 1 < width_) row[x + 1] = Glyph{" ", 1, row[x + 1].pen};
}

void Screen::Put(int x, int y, const Glyph& glyph) {
  // y is not checked; Draw passes only rows inside the screen.
  if (x < 0 || x >= width_) return;
  const bool wide = glyph.width == 2;
  // A wide character in the last column has no room for its placeholder and is shown as a blank.
  if (wide && x + 1 >= width_) {
    Release(x, y);
    rows_[y][x] = Glyph{" ", 1, glyph.pen};
    return;
  }
  Release(x, y);
  // Releasing x + 1 too blanks a wide character whose left half sits there.
  if (wide) Release(x + 1, y);
  rows_[y][x] = glyph;
  if (wide) rows_[y][x + 1] = Glyph{"", 0, glyph.pen};
}

void Screen::Draw(int x, int y, std::string_view text) {
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int row = y + static_cast<int>(i);
    if (row < 0 || row >= height_) continue;
    int column = x;
    for (const Glyph& glyph : ParseLine(lines[i])) {
      if (glyph.width == 0) continue;
      if (column >= width_) break;
      // E.g. x = -1 with a wide character first: it covers -1 and 0, so a blank goes to column 0
      // and the next glyph to column 1.
      if (column >= 0) {
        Put(column, row, glyph);
      } else if (column + glyph.width > 0) {
        // A wide character cut by the left edge leaves a blank.
        Put(0, row, Glyph{" ", 1, glyph.pen});
      }
      column += glyph.width;
    }
  }
}

std::vector<std::string> Screen::Lines() const {
  std::vector<std::string> lines;
  for (const auto& row : rows_) {
    // Trailing cells equal to kBlank are trimmed, so a row never drawn on becomes an empty line.
    size_t end = row.size();
    while (end > 0 && row[end - 1] == kBlank) --end;
    lines.push_back(JoinGlyphs(std::vector<Glyph>(row.begin(), row.begin() + end)));
  }
  return lines;
}

std::string Screen::String() const {
  std::string out;
  const std::vector<std::string> lines = Lines();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace orvo::ui::term
