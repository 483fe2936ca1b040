/*
 * Checks colourless List output for empty, one-line, two-line and paged layouts. It also checks
 * that long titles are cut and where the cursor lands as the entries are replaced.
 */
#include "internal/picker/list.h"

#include <gtest/gtest.h>

namespace orvo::picker {
namespace {

using ui::term::ColorProfile;

// Sets the delegate before the size and entries, so paging is computed for the chosen layout.
List Sized(int entries, int width, int height, bool descriptions) {
  List list;
  list.SetDelegate(ListDelegate(descriptions));
  list.SetSize(width, height);
  std::vector<ListEntry> all;
  for (int i = 0; i < entries; ++i) {
    all.push_back({"t" + std::to_string(i), descriptions ? "d" + std::to_string(i) : ""});
  }
  list.SetEntries(all);
  return list;
}

TEST(List, ViewTable) {
  struct Case {
    int entries, width, height;
    bool descriptions;
    std::string view;
  } cases[] = {
      {0, 20, 5, false, "No items."},
      {2, 20, 5, false, "│ t0\n  t1"},
      {2, 20, 6, true, "│ t0\n│ d0\n\n  t1\n  d1"},
      {5, 20, 3, false, "│ t0\n  t1\n•○○"},
      {5, 4, 2, false, "│ t0\n1/5"},
  };
  // At height 3 a page holds 2 one-line entries, so 5 entries make 3 pages of dots. At width 4
  // with height 2 there is one entry per page, and the 5 pages show as "1/5".
  for (const Case& c : cases) {
    EXPECT_EQ(Sized(c.entries, c.width, c.height, c.descriptions).View(ColorProfile::kNone),
              c.view);
  }
}

TEST(List, LongTitlesAreCut) {
  List list = Sized(0, 8, 5, false);
  list.SetEntries({{"abcdefghij", ""}});
  // Width 8 leaves 6 cells after the gutter: five letters and the ellipsis.
  EXPECT_EQ(list.View(ColorProfile::kNone), "│ abcde…");
}

TEST(List, EntriesReplacedKeepTheCursorOnAnEntry) {
  List list = Sized(10, 20, 30, false);
  for (int i = 0; i < 6; ++i) {
    ui::term::Key down;
    down.type = ui::term::KeyType::kDown;
    list.HandleKey(down);
  }
  EXPECT_EQ(list.Index(), 6);
  // Eight entries still hold index 6. Two entries clamp it to 1, none reports -1, and a single
  // entry brings it back to 0.
  list.SetEntries(
      {{"a", ""}, {"b", ""}, {"c", ""}, {"d", ""}, {"e", ""}, {"f", ""}, {"g", ""}, {"h", ""}});
  EXPECT_EQ(list.Index(), 6);
  list.SetEntries({{"a", ""}, {"b", ""}});
  EXPECT_EQ(list.Index(), 1);
  list.SetEntries({});
  EXPECT_EQ(list.Index(), -1);
  list.SetEntries({{"a", ""}});
  EXPECT_EQ(list.Index(), 0);
}

}  // namespace
}  // namespace orvo::picker
