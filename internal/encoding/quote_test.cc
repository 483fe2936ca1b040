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
      // C0 controls and DEL.
      {"two\nlines\r\t", R"("two\nlines\r\t")"},
      {"\a\b\f\v", R"("\a\b\f\v")"},
      {std::string("nul\0del\x7f", 8), R"("nul\x00del\x7f")"},
      {"\x1b[31mred", R"("\x1b[31mred")"},
      // C1 controls, U+009B a one-character CSI.
      {"\xc2\x9b"
       "2J",
       R"("\u009b2J")"},
      {"\xc2\x80\xc2\x85\xc2\x9f", R"("\u0080\u0085\u009f")"},
      // Invalid UTF-8: each byte that starts no valid sequence.
      {"\x80", R"("\x80")"},
      {"\x9b"
       "2J",
       R"("\x9b2J")"},
      {"cut \xe2\x82", R"("cut \xe2\x82")"},
      {"overlong \xc0\xaf", R"("overlong \xc0\xaf")"},
      {"surrogate \xed\xa0\x80", R"("surrogate \xed\xa0\x80")"},
      {"past max \xf4\x90\x80\x80", R"("past max \xf4\x90\x80\x80")"},
      {"\xff\xfe", R"("\xff\xfe")"},
      // Printable non-ASCII stays, U+FFFD written out included.
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"no\xc2\xa0"
       "break \xe2\x82\xac \xf0\x9f\x99\x82",
       "\"no\xc2\xa0"
       "break \xe2\x82\xac \xf0\x9f\x99\x82\""},
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Quote(c.text), c.quoted) << c.text;
}

TEST(QuoteUnprintable, QuotesOnlyTextWithWhatQuoteEscapes) {
  struct Case {
    std::string text;
    const char* shown;
  };
  const Case cases[] = {
      {"", ""},
      {"op-1", "op-1"},
      {R"(a "b" \c)", R"(a "b" \c)"},
      {"op\x1b[2J", R"("op\x1b[2J")"},
      {"a\nb", R"("a\nb")"},
      {"csi\xc2\x9b", R"("csi\u009b")"},
      {"broken\x80", R"("broken\x80")"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"del\x7f", R"("del\x7f")"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteUnprintable(c.text), c.shown) << c.text;
}

TEST(EscapeControls, EscapesWhatQuoteEscapesButLineEndsQuotesAndBackslashes) {
  struct Case {
    std::string text;
    const char* shown;
  };
  const Case cases[] = {
      {"", ""},
      {R"(a "b" \c)", R"(a "b" \c)"},
      {"a\nb", "a\nb"},
      {"op\x1b[2J\r\t", R"(op\x1b[2J\r\t)"},
      {"csi\xc2\x9b", R"(csi\u009b)"},
      {"broken\x80 caf\xc3\xa9", R"(broken\x80 caf)"
                                 "\xc3\xa9"},
      {"del\x7f", R"(del\x7f)"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.text), c.shown) << c.text;
  EXPECT_EQ(EscapeControls("a\nb\x1b", LineEnds::kEscaped), R"(a\nb\x1b)");
}

TEST(ReplaceControls, OneReplacementForEachControlAndInvalidByte) {
  struct Case {
    std::string text;
    const char* shown;
  };
  const Case cases[] = {
      {"", ""},
      {"user:1 caf\xc3\xa9", "user:1 caf\xc3\xa9"},
      {"a\x1b[2J\nb", "a?[2J?b"},
      {"csi\xc2\x9b"
       "1",
       "csi?1"},
      {"bad\x80\xff", "bad??"},
      {"del\x7f", "del?"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceControls(c.text, '?'), c.shown) << c.text;
}

}  // namespace
}  // namespace orvo::encoding
