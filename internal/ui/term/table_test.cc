/*
 * Checks Table rendering against whole expected strings, case by case, and checks the text and
 * number flag that TableCell gives each kind of value.
 */
#include "internal/ui/term/table.h"

#include <gtest/gtest.h>

namespace orvo::ui::term {
namespace {

// One rendering case: the header titles (empty for none), the rows of cells, whether row
// separators are on, and the exact output expected, which has no line end after the bottom edge.
struct TableCase {
  std::string name;
  std::vector<std::string> header;
  std::vector<std::vector<TableCell>> rows;
  bool separators;
  std::string want;
};

TEST(TableTest, RenderTable) {
  // In the first case the Size column is 4 cells wide (from "1234" and "SIZE"), plus one blank of
  // padding on each side, which gives six dashes. The 5 is right-aligned because every row cell in
  // that column is an integer.
  const TableCase cases[] = {
      {"header in upper case, numbers right-aligned",
       {"Name", "Size", "Ready"},
       {{"alpha", 5, true}, {"b", 1234, false}},
       false,
       "┌───────┬──────┬───────┐\n"
       "│ NAME  │ SIZE │ READY │\n"
       "├───────┼──────┼───────┤\n"
       "│ alpha │    5 │ true  │\n"
       "│ b     │ 1234 │ false │\n"
       "└───────┴──────┴───────┘"},
      {"no rows: frame and header",
       {"ID", "Created At"},
       {},
       false,
       "┌────┬────────────┐\n"
       "│ ID │ CREATED AT │\n"
       "└────┴────────────┘"},
      {"no header, two columns",
       {},
       {{"ID", "abc"}, {"Stage", "fetch"}},
       false,
       "┌───────┬───────┐\n"
       "│ ID    │ abc   │\n"
       "│ Stage │ fetch │\n"
       "└───────┴───────┘"},
      {"multi-line cell and row separators",
       {"Rule", "Conditions"},
       {{"r1", "1. a=b\n2. c!=d"}, {"r2", ""}},
       true,
       "┌──────┬────────────┐\n"
       "│ RULE │ CONDITIONS │\n"
       "├──────┼────────────┤\n"
       "│ r1   │ 1. a=b     │\n"
       "│      │ 2. c!=d    │\n"
       "├──────┼────────────┤\n"
       "│ r2   │            │\n"
       "└──────┴────────────┘"},
      {"a text among numbers keeps the column left-aligned",
       {"N"},
       {{7}, {"x"}, {12}},
       false,
       "┌────┐\n│ N  │\n├────┤\n│ 7  │\n│ x  │\n│ 12 │\n└────┘"},
      {"wide characters and short rows",
       {"K", "V"},
       {{"漢字"}, {"a", "b"}},
       false,
       "┌──────┬───┐\n"
       "│ K    │ V │\n"
       "├──────┼───┤\n"
       "│ 漢字 │   │\n"
       "│ a    │ b │\n"
       "└──────┴───┘"},
      {"styled text measured without escapes",
       {"s"},
       {{"\x1b[32mok\x1b[0m"}},
       false,
       "┌────┐\n│ S  │\n├────┤\n│ \x1b[32mok\x1b[0m │\n└────┘"},
  };
  // Each case builds a fresh table. SetHeader is called only when the case has titles, so the case
  // without a header never sets one.
  for (const TableCase& c : cases) {
    Table table;
    if (!c.header.empty()) table.SetHeader(c.header);
    for (const auto& row : c.rows) table.AddRow(row);
    table.SetRowSeparators(c.separators);
    EXPECT_EQ(table.Render(), c.want) << c.name;
  }
}

// A bool is not a number, and the literal "12" stays text even though it reads as one. Only
// integral types other than bool and char set the number flag.
TEST(TableTest, CellTexts) {
  EXPECT_EQ(TableCell(int64_t{-42}).text(), "-42");
  EXPECT_TRUE(TableCell(uint32_t{7}).number());
  EXPECT_FALSE(TableCell(true).number());
  EXPECT_EQ(TableCell(false).text(), "false");
  EXPECT_FALSE(TableCell("12").number());
}

}  // namespace
}  // namespace orvo::ui::term
