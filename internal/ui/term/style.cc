/*
 * Renders styled text: Render splits the text into lines, expands tabs, fills each line to the
 * widest, wraps it in the text SGR parameters, adds padding rows and cells, and finally a frame
 * whose sides are styled on their own. TextParams builds the SGR parameter list from attributes
 * and colours and is empty under ColorProfile::kNone. Wrap, SplitLines and Repeat are helpers
 * shared with other renderers.
 */
#include "internal/ui/term/style.h"

#include <algorithm>
#include <vector>

#include "internal/ui/term/ansi.h"
#include "internal/ui/term/width.h"

namespace orvo::ui::term {
namespace {

void AddParam(std::string& params, std::string_view param) {
  // Skipping empty parts keeps the list from gaining a doubled or leading ';'.
  if (param.empty()) return;
  if (!params.empty()) params += ';';
  params += param;
}

std::string ExpandTabs(std::string_view line) {
  std::string out;
  for (char c : line) {
    // A tab always becomes four blanks, whatever its column; '\r' is dropped so CRLF text renders
    // as its lines.
    if (c == '\t') {
      out += "    ";
    } else if (c != '\r') {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string Wrap(std::string_view params, std::string_view text) {
  // No parameters means no escape sequences at all, so unstyled text and kNone output stay bare.
  if (params.empty()) return std::string(text);
  return ansi::Sgr(params) + std::string(text) + std::string(ansi::kReset);
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    // On the last piece end is npos, and end - start wraps to a huge count, so substr takes the
    // rest; for "a\n" the rest is "" and becomes an empty last line.
    lines.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

std::string Repeat(std::string_view unit, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += unit;
  return out;
}

std::string Style::TextParams(ColorProfile profile) const {
  std::string params;
  // Under kNone nothing is styled; monochrome and the colour profiles still get the attributes.
  if (profile == ColorProfile::kNone) return params;
  if (bold_) AddParam(params, "1");
  if (faint_) AddParam(params, "2");
  if (italic_) AddParam(params, "3");
  if (underline_) AddParam(params, "4");
  if (reverse_) AddParam(params, "7");
  if (foreground_) AddParam(params, ForegroundParams(*foreground_, profile));
  if (background_) AddParam(params, BackgroundParams(*background_, profile));
  return params;
}

std::string Style::Render(std::string_view text) const { return Render(text, DetectProfile(1)); }

std::string Style::Render(std::string_view text, ColorProfile profile) const {
  std::vector<std::string> lines = SplitLines(text);
  for (std::string& line : lines) line = ExpandTabs(line);
  int width = 0;
  // Widths are in cells, so a wide character counts 2 and a combining mark 0.
  for (const std::string& line : lines) width = std::max(width, TextWidth(line));

  const std::string text_params = TextParams(profile);
  const std::string left(padding_left_, ' ');
  const std::string right(padding_right_, ' ');
  // Cells inside the frame, e.g. "done" with padding 1 on each side: 4 + 1 + 1 = 6, giving six
  // dashes in the top rule.
  const int inner = width + padding_left_ + padding_right_;
  std::vector<std::string> rows;
  for (int i = 0; i < padding_top_; ++i) rows.emplace_back(inner, ' ');
  for (const std::string& line : lines) {
    // The fill blanks sit inside Wrap and take the text style, while the padding cells outside it
    // stay plain.
    const std::string filled = line + std::string(width - TextWidth(line), ' ');
    rows.push_back(left + Wrap(text_params, filled) + right);
  }
  for (int i = 0; i < padding_bottom_; ++i) rows.emplace_back(inner, ' ');

  if (border_ != nullptr) {
    const std::string border_params =
        border_foreground_ ? ForegroundParams(*border_foreground_, profile) : "";
    const BorderChars& b = *border_;
    const std::string side_left = Wrap(border_params, b.left);
    const std::string side_right = Wrap(border_params, b.right);
    for (std::string& row : rows) row = side_left + row + side_right;
    // The sides are added to the rows first, so the top and bottom rules, inserted afterwards, get
    // corners instead of sides; Repeat(b.top, inner) matches the rows because each frame character
    // takes one cell.
    rows.insert(rows.begin(), Wrap(border_params, std::string(b.top_left) + Repeat(b.top, inner) +
                                                      std::string(b.top_right)));
    rows.push_back(Wrap(border_params, std::string(b.bottom_left) + Repeat(b.bottom, inner) +
                                           std::string(b.bottom_right)));
  }

  std::string out;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += '\n';
    out += rows[i];
  }
  return out;
}

}  // namespace orvo::ui::term
