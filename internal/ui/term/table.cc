/*
 * Renders a Table as a box-drawn grid: the column count comes from the header and the longest row,
 * each cell is split into lines, each column is as wide as its widest line, and rules and rows are
 * drawn with the style's characters and padding. A column is right-aligned only when there are
 * rows and each of them has a number cell there. A rule follows the header; other rows are
 * separated only when row_separators is set.
 */
#include "internal/ui/term/table.h"

#include <algorithm>

#include "internal/ui/term/style.h"
#include "internal/ui/term/width.h"

namespace orvo::ui::term {
namespace {

std::string UpperCase(std::string text) {
  for (char& c : text) {
    // Only ASCII letters change; other bytes, such as those of UTF-8 characters, are left as they
    // are.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string Align(const std::string& text, int width, bool right) {
  // Clamped at 0 so text wider than the width gets no fill.
  const std::string fill(std::max(width - TextWidth(text), 0), ' ');
  return right ? fill + text : text + fill;
}

}  // namespace

std::string Table::Render() const {
  size_t columns = header_.size();
  for (const auto& row : rows_) columns = std::max(columns, row.size());

  // Every row as lines per column; missing cells are empty text.
  std::vector<std::vector<std::vector<std::string>>> cells;
  // Starts true only when there are rows, so a table with only a header never right-aligns.
  std::vector<bool> numeric(columns, !rows_.empty());
  if (!header_.empty()) {
    std::vector<std::vector<std::string>> row;
    for (size_t c = 0; c < columns; ++c) {
      const std::string title = c < header_.size() ? header_[c] : "";
      row.push_back(SplitLines(style_.upper_case_header ? UpperCase(title) : title));
    }
    cells.push_back(std::move(row));
  }
  for (const auto& source : rows_) {
    std::vector<std::vector<std::string>> row;
    for (size_t c = 0; c < columns; ++c) {
      const bool present = c < source.size();
      // A missing cell or one not marked as a number makes the whole column left-aligned.
      if (!present || !source[c].number()) numeric[c] = false;
      row.push_back(SplitLines(present ? source[c].text() : ""));
    }
    cells.push_back(std::move(row));
  }

  std::vector<int> widths(columns, 0);
  for (const auto& row : cells) {
    for (size_t c = 0; c < columns; ++c) {
      for (const std::string& line : row[c]) widths[c] = std::max(widths[c], TextWidth(line));
    }
  }

  const TableChars& ch = style_.chars;
  const int pad = style_.padding;
  auto rule = [&](std::string_view left, std::string_view middle, std::string_view right) {
    std::string line(left);
    for (size_t c = 0; c < columns; ++c) {
      if (c > 0) line += middle;
      // Each segment spans the column width plus padding on both sides, matching the cell lines:
      // width 5 with padding 1 gives 7.
      line += Repeat(ch.horizontal, widths[c] + 2 * pad);
    }
    return line + std::string(right);
  };
  const std::string padding(pad, ' ');
  std::vector<std::string> lines;
  lines.push_back(rule(ch.top_left, ch.top_middle, ch.top_right));
  for (size_t r = 0; r < cells.size(); ++r) {
    const bool header = !header_.empty() && r == 0;
    size_t height = 1;
    // A row is as tall as its tallest cell; shorter cells get empty lines below their text.
    for (const auto& cell : cells[r]) height = std::max(height, cell.size());
    for (size_t l = 0; l < height; ++l) {
      std::string line(ch.vertical);
      for (size_t c = 0; c < columns; ++c) {
        if (c > 0) line += ch.vertical;
        const std::string text = l < cells[r][c].size() ? cells[r][c][l] : "";
        line += padding + Align(text, widths[c], numeric[c]) + padding;
      }
      lines.push_back(line + std::string(ch.vertical));
    }
    const bool last = r + 1 == cells.size();
    // No middle rule after the last row, so the bottom rule follows it directly.
    if (!last && (header || style_.row_separators)) {
      lines.push_back(rule(ch.middle_left, ch.middle_middle, ch.middle_right));
    }
  }
  lines.push_back(rule(ch.bottom_left, ch.bottom_middle, ch.bottom_right));

  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace orvo::ui::term
