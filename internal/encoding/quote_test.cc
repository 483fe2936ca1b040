#include "internal/encoding/quote.h"

#include <gtest/gtest.h>

namespace orvo::encoding {
namespace {

TEST(Quote, EscapesWhatCouldForgeALine) {
  struct Case {
    std::string text;
    const char* quoted;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain id-1", R"("plain id-1")"},
      {R"(say "hi" \o/)", R"("say \"hi\" \\o/")"},
      {"two\nlines\r\t", R"("two\x0alines\x0d\x09")"},
      {std::string("nul\0del\x7f", 8), R"("nul\x00del\x7f")"},
      {"\x1b[31mred", R"("\x1b[31mred")"},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Quote(c.text), c.quoted) << c.text;
}

TEST(QuoteUnprintable, QuotesOnlyTextWithControlBytes) {
  struct Case {
    std::string text;
    const char* shown;
  };
  const Case cases[] = {
      {"", ""},
      {"op-1", "op-1"},
      {R"(a "b" \c)", R"(a "b" \c)"},
      {"op\x1b[2J", R"("op\x1b[2J")"},
      {"a\nb", R"("a\x0ab")"},
      {"del\x7f", R"("del\x7f")"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteUnprintable(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace orvo::encoding
