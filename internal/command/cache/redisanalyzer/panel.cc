#include "internal/command/cache/redisanalyzer/panel.h"

#include <algorithm>

#include "internal/ui/term/color.h"
#include "internal/ui/term/style.h"
#include "internal/ui/term/table.h"
#include "internal/ui/term/width.h"

namespace orvo::command::cachecmd::redisanalyzer {
namespace {

namespace term = ui::term;

// Header cells in the theme's primary text colour.
constexpr term::Style kHeader = term::Style().Foreground(term::Color::Basic(15));
constexpr term::Style kSelected = term::Style().Reverse();

// A cell as the terminal can show it: control characters of a key name would move the cursor
// or vanish, so they show as '?'.
std::string Printable(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

}  // namespace

void DrawFrame(term::Screen& screen, const Rect& rect, const std::string& title) {
  if (rect.width < 2 || rect.height < 2) return;
  const int inner = rect.width - 2;
  std::string shown = term::Truncate(title, inner);
  const int left = (inner - term::TextWidth(shown)) / 2;
  const int right = inner - term::TextWidth(shown) - left;
  screen.Draw(rect.x, rect.y,
              "┌" + term::Repeat("─", left) + shown + term::Repeat("─", right) + "┐");
  for (int row = 1; row < rect.height - 1; ++row) {
    screen.Draw(rect.x, rect.y + row, "│");
    screen.Draw(rect.x + rect.width - 1, rect.y + row, "│");
  }
  screen.Draw(rect.x, rect.y + rect.height - 1, "└" + term::Repeat("─", inner) + "┘");
}

void TablePanel::SetRows(std::vector<std::vector<std::string>> rows) {
  rows_ = std::move(rows);
  Clamp();
}

void TablePanel::Clamp() {
  const int last = std::max(static_cast<int>(rows_.size()) - 1, 1);
  selected_ = std::clamp(selected_, 1, last);
}

bool TablePanel::HandleKey(const term::Key& key) {
  const std::string name = key.Name();
  if (name == "up" || name == "k") {
    --selected_;
  } else if (name == "down" || name == "j") {
    ++selected_;
  } else if (name == "pgup") {
    selected_ -= page_;
  } else if (name == "pgdown") {
    selected_ += page_;
  } else if (name == "home" || name == "g") {
    selected_ = 1;
  } else if (name == "end" || name == "G") {
    selected_ = static_cast<int>(rows_.size());
  } else {
    return false;
  }
  Clamp();
  return true;
}

void TablePanel::Draw(term::Screen& screen, const Rect& rect, bool focused) const {
  DrawFrame(screen, rect, title_);
  const int width = rect.width - 2;
  const int height = rect.height - 2;
  if (width <= 0 || height <= 0 || rows_.empty()) return;

  term::Table table(term::TableStyle{.upper_case_header = false, .row_separators = true});
  std::vector<std::string> header;
  for (const std::string& title : rows_.front()) header.push_back(kHeader.Render(title));
  table.SetHeader(std::move(header));
  for (size_t r = 1; r < rows_.size(); ++r) {
    std::vector<term::TableCell> cells;
    for (const std::string& text : rows_[r]) cells.emplace_back(Printable(text));
    table.AddRow(std::move(cells));
  }
  // Row r (the header being 0) is line 2r+1 of the table, between two rule lines.
  const std::vector<std::string> lines = term::SplitLines(table.Render());
  page_ = std::max((height - 1) / 2, 1);
  offset_ = std::clamp(offset_, std::max(selected_ - page_ + 1, 0), selected_);
  for (int line = 0; line < height; ++line) {
    const size_t at = static_cast<size_t>(2 * offset_ + line);
    if (at >= lines.size()) break;
    std::string text = term::Truncate(lines[at], width);
    if (focused && rows_.size() > 1 && static_cast<int>(at) == 2 * selected_ + 1) {
      text = kSelected.Render(text);
    }
    screen.Draw(rect.x + 1, rect.y + 1 + line, text);
  }
}

void DrawText(term::Screen& screen, const Rect& rect, const std::string& title,
              const std::string& text) {
  DrawFrame(screen, rect, title);
  if (rect.width > 2 && rect.height > 2) {
    screen.Draw(rect.x + 1, rect.y + 1, term::Truncate(text, rect.width - 2));
  }
}

}  // namespace orvo::command::cachecmd::redisanalyzer
