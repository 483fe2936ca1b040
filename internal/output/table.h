// The tool's two kinds of table, both in the light single-line frame (ui::LightTableStyle) and
// written followed by a line end. Cells are texts, integers in decimal (a column of integers only
// is right-aligned, its header too) or truth values as "true" and "false"; a cell may hold several
// lines, and its other control characters and invalid UTF-8 are shown escaped (\x1b, \u009b).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "internal/ui/term/table.h"

namespace orvo::output {

using Cell = ui::term::TableCell;

// Several records: one header row, its titles printed in upper case, then one row per record.
// Without rows it prints its frame and header row.
class ListTable {
 public:
  explicit ListTable(std::vector<std::string> header);

  void AddRow(std::vector<Cell> cells);
  // A separator line between consecutive rows, none after the last.
  void SetRowSeparators(bool on);
  void Write(std::ostream& out) const;

 private:
  ui::term::Table table_;
};

// One record: a label and a value per row, no header row, no separators.
class RecordTable {
 public:
  RecordTable();

  void Add(std::string label, Cell value);
  void Write(std::ostream& out) const;

 private:
  ui::term::Table table_;
};

}  // namespace orvo::output
