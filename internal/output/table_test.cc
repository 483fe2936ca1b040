/*
 * Checks both table kinds against complete rendered frames. The ListTable cases cover upper-cased
 * titles, right-aligned integer columns, truth values as words, the frame of a table without rows,
 * and multi-line cells with separators between rows only. They also cover numbers given as text
 * and escaped control characters. RecordTable is shown with label and value rows and no header.
 */
#include "internal/output/table.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orvo::output {
namespace {

TEST(ListTable, Writes) {
  struct Case {
    std::string name;
    std::vector<std::string> header;
    std::vector<std::vector<Cell>> rows;
    bool separators;
    std::string want;
  };
  const Case cases[] = {
      {"upper-case header, number column right-aligned, truth values",
       {"ID", "Priority", "Verified"},
       {{"api", 50, true}, {"web-ui", 7, false}},
       false,
       "┌────────┬──────────┬──────────┐\n"
       "│ ID     │ PRIORITY │ VERIFIED │\n"
       "├────────┼──────────┼──────────┤\n"
       "│ api    │       50 │ true     │\n"
       "│ web-ui │        7 │ false    │\n"
       "└────────┴──────────┴──────────┘\n"},
      {"no rows: frame and header only",
       {"ID", "Created"},
       {},
       false,
       "┌────┬─────────┐\n"
       "│ ID │ CREATED │\n"
       "└────┴─────────┘\n"},
      {"multi-line cells and separators between rows",
       {"Rule", "Conditions"},
       {{"r1", "1. path=/x\n2. host!=a"}, {"r2", ""}},
       true,
       "┌──────┬────────────┐\n"
       "│ RULE │ CONDITIONS │\n"
       "├──────┼────────────┤\n"
       "│ r1   │ 1. path=/x │\n"
       "│      │ 2. host!=a │\n"
       "├──────┼────────────┤\n"
       "│ r2   │            │\n"
       "└──────┴────────────┘\n"},
      {"a number given as text stays left-aligned",
       {"Env"},
       {{"0 vars"}, {"12 vars"}},
       false,
       "┌─────────┐\n"
       "│ ENV     │\n"
       "├─────────┤\n"
       "│ 0 vars  │\n"
       "│ 12 vars │\n"
       "└─────────┘\n"},
      {"control characters from the control plane shown escaped, line ends kept",
       {"Name"},
       {{"a\x1b]0;t\x07\nb\tc"},
        {"csi\xc2\x9b"
         "2J\x80"}},
       false,
       "┌─────────────────┐\n"
       "│ NAME            │\n"
       "├─────────────────┤\n"
       "│ a\\x1b]0;t\\a     │\n"
       "│ b\\tc            │\n"
       "│ csi\\u009b2J\\x80 │\n"
       "└─────────────────┘\n"},
  };
  for (const Case& c : cases) {
    ListTable table(c.header);
    for (const auto& row : c.rows) table.AddRow(row);
    // This is set after the rows are added; the separator case shows that the choice takes effect
    // when the table is written.
    table.SetRowSeparators(c.separators);
    std::ostringstream out;
    table.Write(out);
    EXPECT_EQ(out.str(), c.want) << c.name;
  }
}

TEST(RecordTable, LabelsAndValuesWithoutHeader) {
  RecordTable table;
  table.Add("ID", "api");
  table.Add("Route", "GET /x");
  // An integer in a column that also holds texts stays left-aligned, unlike the all-integer column
  // in the list table.
  table.Add("Priority", 50);
  table.Add("Ready", true);
  table.Add("Note", "bell\x07");
  std::ostringstream out;
  table.Write(out);
  EXPECT_EQ(out.str(),
            "┌──────────┬────────┐\n"
            "│ ID       │ api    │\n"
            "│ Route    │ GET /x │\n"
            "│ Priority │ 50     │\n"
            "│ Ready    │ true   │\n"
            "│ Note     │ bell\\a │\n"
            "└──────────┴────────┘\n");
}

}  // namespace
}  // namespace orvo::output
