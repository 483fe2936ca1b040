// Text tables with a frame: an optional header row separated from the rows, cells that may hold
// several lines, columns as wide as their widest cell (in cells, so wide characters and
// styled text line up), numbers right-aligned.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::ui::term {

// A table cell: text as given, integers in decimal, truth values as "true" or "false". Integer
// cells count as numbers for the alignment of their column.
class TableCell {
 public:
  TableCell(std::string text) : text_(std::move(text)) {}
  TableCell(std::string_view text) : text_(text) {}
  TableCell(const char* text) : text_(text) {}
  TableCell(bool value) : text_(value ? "true" : "false") {}
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) TableCell(T value)
      : text_(std::to_string(value)), number_(true) {}

  const std::string& text() const { return text_; }
  bool number() const { return number_; }

 private:
  std::string text_;
  bool number_ = false;
};

struct TableChars {
  std::string_view horizontal, vertical;
  std::string_view top_left, top_middle, top_right;
  std::string_view middle_left, middle_middle, middle_right;
  std::string_view bottom_left, bottom_middle, bottom_right;
};

// The light single-line frame.
inline constexpr TableChars kLightTableChars{"─", "│", "┌", "┬", "┐", "├", "┼", "┤", "└", "┴", "┘"};

struct TableStyle {
  TableChars chars = kLightTableChars;
  // Header titles in upper case.
  bool upper_case_header = true;
  // Blank cells inside each side of a cell.
  int padding = 1;
  // A separator line between consecutive rows.
  bool row_separators = false;
};

class Table {
 public:
  explicit Table(TableStyle style = {}) : style_(style) {}

  // No header row unless one is set.
  void SetHeader(std::vector<std::string> titles) { header_ = std::move(titles); }
  void AddRow(std::vector<TableCell> cells) { rows_.push_back(std::move(cells)); }
  void SetRowSeparators(bool on) { style_.row_separators = on; }

  // The table without a line end after its bottom edge. A column whose row cells are all
  // numbers (and which has rows) is right-aligned, its header too; other columns are
  // left-aligned. A table without rows is its frame and header row.
  std::string Render() const;

 private:
  TableStyle style_;
  std::vector<std::string> header_;
  std::vector<std::vector<TableCell>> rows_;
};

}  // namespace orvo::ui::term
