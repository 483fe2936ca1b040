/*
 * Table test of MinLength. Lengths are counted in characters, so "äö" (four bytes) is too short
 * for 3. A limit of 0 accepts the empty text.
 */
#include "internal/ui/term/validators.h"

#include <gtest/gtest.h>

namespace orvo::ui::term {
namespace {

TEST(MinLengthTest, Table) {
  const struct {
    size_t min;
    std::string text;
    std::string refusal;
  } cases[] = {
      {3, "", "input must be at least 3 characters long"},
      {3, "ab", "input must be at least 3 characters long"},
      {3, "abc", ""},
      {3, "abcd", ""},
      {3, "äö", "input must be at least 3 characters long"},  // four bytes, two characters
      {3, "漢字語", ""},
      {1, "", "input must be at least 1 characters long"},
      {1, "/", ""},
      {0, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MinLength(c.min)(c.text), c.refusal) << c.min << " " << c.text;
  }
}

}  // namespace
}  // namespace orvo::ui::term
