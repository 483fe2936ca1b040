/*
 * Table-driven check of ParseInt64: each case gives either the value it must return or the exact
 * error text it must throw, covering signs, leading zeros, the int64 limits, blanks, a base prefix
 * and lone or doubled signs.
 */
#include "internal/utils/integer.h"

#include <gtest/gtest.h>

#include <optional>

#include "testing/matchers/error_text.h"

namespace orvo::utils {
namespace {

using testing_support::ThrowsErrorText;

struct Case {
  std::string text;
  std::optional<int64_t> value;  // none: refused
  // Compared whole, so both the quoted text and the reason count; left empty when a value is
  // expected.
  std::string error = {};
};

TEST(ParseInt64Test, ReadsDecimalIntegersStrictly) {
  const Case cases[] = {
      {"12", 12},
      {"+12", 12},
      {"-1", -1},
      {"0", 0},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"12.5", std::nullopt, R"(parsing "12.5": invalid syntax)"},
      {" 12", std::nullopt, R"(parsing " 12": invalid syntax)"},
      {"12 ", std::nullopt, R"(parsing "12 ": invalid syntax)"},
      {"twelve", std::nullopt, R"(parsing "twelve": invalid syntax)"},
      {"", std::nullopt, R"(parsing "": invalid syntax)"},
      {"+", std::nullopt, R"(parsing "+": invalid syntax)"},
      {"-", std::nullopt, R"(parsing "-": invalid syntax)"},
      {"+-1", std::nullopt, R"(parsing "+-1": invalid syntax)"},
      {"--1", std::nullopt, R"(parsing "--1": invalid syntax)"},
      {"0x10", std::nullopt, R"(parsing "0x10": invalid syntax)"},
      {"9223372036854775808", std::nullopt, R"(parsing "9223372036854775808": value out of range)"},
      {"-9223372036854775809", std::nullopt,
       R"(parsing "-9223372036854775809": value out of range)"},
  };
  for (const Case& c : cases) {
    // Labels any failure with its input, since the whole table runs in one test.
    SCOPED_TRACE(c.text);
    if (c.value) {
      EXPECT_EQ(ParseInt64(c.text), *c.value);
    } else {
      // ParseInt64 must throw, and the shared matcher compares the message with the expected text.
      EXPECT_THAT([&] { ParseInt64(c.text); }, ThrowsErrorText(c.error));
    }
  }
}

}  // namespace
}  // namespace orvo::utils
