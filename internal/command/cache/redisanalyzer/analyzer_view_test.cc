#include "internal/command/cache/redisanalyzer/analyzer_view.h"

#include <gtest/gtest.h>

#include "internal/command/cache/redisanalyzer/panel.h"

namespace orvo::command::cachecmd::redisanalyzer {
namespace {

TEST(ShareTest, NeverDividesByZeroNorShowsMoreThanTheTotal) {
  struct Case {
    int64_t size, total;
    std::string text;
  };
  const std::vector<Case> cases = {
      {250, 1000, "25.00%"},
      {1, 3, "33.33%"},
      {2, 3, "66.67%"},
      {1000, 1000, "100.00%"},
      {0, 0, "0.00%"},
      {10, 0, "0.00%"},
      // A worker adds an instance's size before the total: the total read after the size can
      // still lag behind it.
      {5, 3, "0.00%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Share(c.size, c.total), c.text) << c.size << "/" << c.total;
  }
}

// Key names come from the server: whatever the terminal would act on shows as '?'.
TEST(TablePanelTest, ControlCharactersAndInvalidUtf8OfAKeyShowAsQuestionMarks) {
  TablePanel panel(" Keys ");
  panel.SetRows({{"Key"}, {"a\x1b[2J\xc2\x9b\x80z"}});
  ui::term::Screen screen(20, 6);
  panel.Draw(screen, Rect{0, 0, 20, 6}, /*focused=*/false);
  EXPECT_NE(screen.String().find("a?[2J??z"), std::string::npos) << screen.String();
}

}  // namespace
}  // namespace orvo::command::cachecmd::redisanalyzer
