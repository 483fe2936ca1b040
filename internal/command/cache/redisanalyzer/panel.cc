#include "internal/command/cache/redisanalyzer/panel.h"

#include <algorithm>

#include "internal/encoding/quote.h"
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

void TablePanel::Move(int rows) {
  selected_ += rows;
  Clamp();
}

bool TablePanel::SelectAt(const Rect& rect, int row) {
  // Row r (from 1) shows on line 2 (r - offset) + 1 inside the frame, as Draw lays it out.
  const int line = row - rect.y - 1;
  if (line < 3 || line % 2 == 0 || line >= rect.height - 2) return false;
  const int r = offset_ + (line - 1) / 2;
  if (r > offset_ + page_ || r >= static_cast<int>(rows_.size())) return false;
  selected_ = r;
  return true;
}

bool TablePanel::HandleKey(const term::Key& key) {
  const std::string name = key.Name();
  if (name == "up" || name == "k") {
    Move(-1);
  } else if (name == "down" || name == "j") {
    Move(1);
  } else if (name == "pgup") {
    Move(-page_);
  } else if (name == "pgdown") {
    Move(page_);
  } else if (name == "home" || name == "g") {
    Move(-static_cast<int>(rows_.size()));
  } else if (name == "end" || name == "G") {
    Move(static_cast<int>(rows_.size()));
  } else {
    return false;
  }
  return true;
}

void TablePanel::Draw(term::Screen& screen, const Rect& rect, bool focused) const {
  DrawFrame(screen, rect, title_);
  const int width = rect.width - 2;
  const int height = rect.height - 2;
  if (width <= 0 || height <= 0 || rows_.empty()) return;

  // Only the rows that fit are laid out: a table of thousands of instances costs no more to
  // draw than a screenful, and the columns are as wide as what shows.
  const int page = std::max((height - 2) / 2, 1);  // the bottom rule may be cut off
  const int rows = static_cast<int>(rows_.size()) - 1;
  page_ = page;
  offset_ = std::clamp(offset_, std::max(selected_ - page, 0), std::max(selected_ - 1, 0));
  offset_ = std::clamp(offset_, 0, std::max(rows - page, 0));

  term::Table table(term::TableStyle{.upper_case_header = false, .row_separators = true});
  std::vector<std::string> header;
  for (const std::string& title : rows_.front()) header.push_back(kHeader.Render(title));
  table.SetHeader(std::move(header));
  const int last = std::min(rows, offset_ + page);
  for (int r = offset_ + 1; r <= last; ++r) {
    std::vector<term::TableCell> cells;
    // Control characters of a key name would move the cursor or vanish, and so would invalid
    // UTF-8: they show as '?'.
    for (const std::string& text : rows_[r])
      cells.emplace_back(encoding::ReplaceControls(text, '?'));
    table.AddRow(std::move(cells));
  }
  // The header is line 1 of the table and row r (from 1) line 2r+1, between rule lines.
  const std::vector<std::string> lines = term::SplitLines(table.Render());
  for (int line = 0; line < height && line < static_cast<int>(lines.size()); ++line) {
    std::string text = term::Truncate(lines[line], width);
    if (focused && rows > 0 && line == 2 * (selected_ - offset_) + 1) text = kSelected.Render(text);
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
