#include "internal/output/table.h"

#include "internal/ui/styles.h"

namespace orvo::output {

ListTable::ListTable(std::vector<std::string> header) : table_(ui::LightTableStyle) {
  table_.SetHeader(std::move(header));
}

void ListTable::AddRow(std::vector<Cell> cells) { table_.AddRow(std::move(cells)); }

void ListTable::SetRowSeparators(bool on) { table_.SetRowSeparators(on); }

void ListTable::Write(std::ostream& out) const { out << table_.Render() << '\n'; }

RecordTable::RecordTable() : table_(ui::LightTableStyle) {}

void RecordTable::Add(std::string label, Cell value) {
  table_.AddRow({Cell(std::move(label)), std::move(value)});
}

void RecordTable::Write(std::ostream& out) const { out << table_.Render() << '\n'; }

}  // namespace orvo::output
