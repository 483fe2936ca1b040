// The widgets of the analyser's view, drawn into a screen grid: a titled frame, a table of text
// cells with a frame around every cell and a selectable row, and a line of text.
#pragma once

#include <string>
#include <vector>

#include "internal/ui/term/keys.h"
#include "internal/ui/term/screen.h"

namespace orvo::command::cachecmd::redisanalyzer {

// Where a widget goes on the screen, in cells.
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;

  bool Contains(int column, int row) const {
    return column >= x && column < x + width && row >= y && row < y + height;
  }
};

// A frame around `rect` with `title` centred in its top edge.
void DrawFrame(ui::term::Screen& screen, const Rect& rect, const std::string& title);

class TablePanel {
 public:
  explicit TablePanel(std::string title) : title_(std::move(title)) {}

  // Replaces every cell; the first row is the header, which is not selectable. The selection
  // stays on its row number, or on the last row when there are fewer.
  void SetRows(std::vector<std::vector<std::string>> rows);
  const std::vector<std::vector<std::string>>& rows() const { return rows_; }

  // Moves the selection with the arrow, page and home/end keys; false for any other key.
  bool HandleKey(const ui::term::Key& key);
  // Moves the selection by `rows`, down for a positive number, as far as there are rows.
  void Move(int rows);
  // Selects the row shown at `row` of the screen, as last drawn into `rect`; false when no row
  // shows there (the header, a rule line, the frame, below the last row).
  bool SelectAt(const Rect& rect, int row);

  // Draws the frame and as many rows as fit, scrolled so that the selected row shows; the
  // selection is highlighted when the panel has the focus.
  void Draw(ui::term::Screen& screen, const Rect& rect, bool focused) const;

 private:
  void Clamp();

  std::string title_;
  std::vector<std::vector<std::string>> rows_;
  int selected_ = 1;        // the row number, the header being 0
  mutable int offset_ = 0;  // the first row shown
  mutable int page_ = 1;    // rows shown at the last draw
};

// A framed text of one line.
void DrawText(ui::term::Screen& screen, const Rect& rect, const std::string& title,
              const std::string& text);

}  // namespace orvo::command::cachecmd::redisanalyzer
