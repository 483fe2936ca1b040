/*
 * Checks that conditions parse into source, field, value and stored operator name, that every
 * other text fails with the same "invalid condition" message, and that only the tool's five
 * operator names have a shown symbol.
 */
#include "internal/command/ratelimit/condition.h"

#include <gtest/gtest.h>

#include "internal/error.h"

namespace orvo::command::ratelimitcmd {
namespace {

TEST(ParseConditionTest, Parses) {
  struct Case {
    std::string text;
    Condition want;
  };
  // The cases cover an explicit and a default context source, a header field with a hyphen, each
  // operator, and value characters + . - / _.
  const Case cases[] = {
      {"context:instance_id=abc123", {"context", "instance_id", "abc123", "eq"}},
      {"instance_id=abc123", {"context", "instance_id", "abc123", "eq"}},
      {"header:X-Forwarded-For!=10.0.0.1", {"header", "X-Forwarded-For", "10.0.0.1", "not_eq"}},
      {"path^/api", {"context", "path", "/api", "starts_with"}},
      {"size<10", {"context", "size", "10", "lt"}},
      {"size>a+b.c-d/e_f", {"context", "size", "a+b.c-d/e_f", "gt"}},
      {"other:f=v", {"other", "f", "v", "eq"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Condition got = ParseCondition(c.text);
    EXPECT_EQ(got.source, c.want.source);
    EXPECT_EQ(got.field, c.want.field);
    EXPECT_EQ(got.value, c.want.value);
    EXPECT_EQ(got.op, c.want.op);
  }
}

// Refused texts: doubled or combined operators, an empty side, a second colon, spaces, a trailing
// newline and non-ASCII letters.
TEST(ParseConditionTest, Refuses) {
  for (const char* text : {"a==b", "a<=b", "a=", ":a=b", "a=b c", "a=b:c", "", "=b", "a", "a b=c",
                           "src:x:y=z", "a=b\n", "ä=b", "a=é"}) {
    SCOPED_TRACE(text);
    try {
      ParseCondition(text);
      ADD_FAILURE() << "parsed";
    } catch (const Error& error) {
      // Every refusal carries the same text and does not say which part failed.
      EXPECT_STREQ(error.what(), "invalid condition");
    }
  }
}

TEST(OperatorSymbolTest, ShowsTheToolsOwnOperatorsOnly) {
  // Only the five stored names map to a symbol. Unknown names, an empty name and a typed symbol
  // all give "".
  const std::pair<const char*, const char*> cases[] = {
      {"eq", "=="},         {"not_eq", "!="}, {"lt", "<"}, {"gt", ">"},
      {"starts_with", "^"}, {"regex", ""},    {"", ""},    {"=", ""},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(OperatorSymbol(name), shown) << name;
}

}  // namespace
}  // namespace orvo::command::ratelimitcmd
