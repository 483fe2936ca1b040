#include "internal/output/table.h"

#include "internal/encoding/quote.h"
#include "internal/ui/styles.h"

namespace orvo::output {
namespace {

// Cells hold the control plane's texts: a control character in one is shown escaped instead of
// reaching the terminal.
Cell Shown(Cell cell) {
  if (encoding::Printable(cell.text())) return cell;
  return Cell(encoding::EscapeControls(cell.text()));
}

}  // namespace

ListTable::ListTable(std::vector<std::string> header) : table_(ui::LightTableStyle) {
  table_.SetHeader(std::move(header));
}

void ListTable::AddRow(std::vector<Cell> cells) {
  for (Cell& cell : cells) cell = Shown(std::move(cell));
  table_.AddRow(std::move(cells));
}

void ListTable::SetRowSeparators(bool on) { table_.SetRowSeparators(on); }

void ListTable::Write(std::ostream& out) const { out << table_.Render() << '\n'; }

RecordTable::RecordTable() : table_(ui::LightTableStyle) {}

void RecordTable::Add(std::string label, Cell value) {
  table_.AddRow({Cell(std::move(label)), Shown(std::move(value))});
}

void RecordTable::Write(std::ostream& out) const { out << table_.Render() << '\n'; }

}  // namespace orvo::output
