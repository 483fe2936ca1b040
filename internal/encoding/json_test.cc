#include "internal/encoding/json.h"

#include <gtest/gtest.h>

#include <string>

namespace orvo::encoding {
namespace {

std::string Nested(int depth, const std::string& inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(Json, ParseJsonBoundsTheNesting) {
  struct Case {
    std::string name;
    std::string text;
    std::string problem;  // empty: taken
  };
  const std::string too_deep = "nested deeper than 64 levels";
  const Case cases[] = {
      {"at the bound", Nested(64), ""},
      {"one past", Nested(65), too_deep},
      {"objects count as arrays do", Nested(32, Nested(16, "{\"a\":" + Nested(15) + "}")), ""},
      {"objects past", Nested(32, Nested(16, "{\"a\":" + Nested(16) + "}")), too_deep},
      {"unclosed, far past", std::string(100000, '['), too_deep},
      {"brackets in strings", Nested(64, "\"[[[{{{\\\"[[[\\\\\""), ""},
      {"an escaped quote keeps the string open", Nested(60, "\"\\\"" + std::string(9, '[') + "\""),
       ""},
      {"closings in strings do not help", Nested(65, "\"]]]]]\""), too_deep},
      {"siblings do not add up", "[" + Nested(63) + "," + Nested(63) + "]", ""},
      {"malformed", "{\"a\": tru",
       "parse error at line 1, column 10: syntax error while parsing "
       "value - invalid literal; last read: '\"a\": tru'"},
  };
  for (const Case& c : cases) {
    std::string problem = "unset";
    nlohmann::json value = ParseJson(c.text, &problem);
    EXPECT_EQ(value.is_discarded(), !c.problem.empty()) << c.name;
    if (!c.problem.empty()) {
      EXPECT_EQ(problem, c.problem) << c.name;
    }
    EXPECT_EQ(ParseJson<nlohmann::ordered_json>(c.text).is_discarded(), !c.problem.empty())
        << c.name;
  }
}

TEST(Json, ParseJsonKeepsOrderedKeys) {
  nlohmann::ordered_json value = ParseJson<nlohmann::ordered_json>(R"({"b":1,"a":2})");
  EXPECT_EQ(value.dump(), R"({"b":1,"a":2})");
}

TEST(Json, JsonExcerptShortensLongValues) {
  struct Case {
    nlohmann::json value;
    size_t max;
    std::string excerpt;
  };
  const Case cases[] = {
      {"RS256", 40, "\"RS256\""},
      {nlohmann::json::array({1, 2, 3}), 7, "[1,2,3]"},
      {nlohmann::json::array({1, 2, 3}), 6, "[1,2,3..."},
      {"\xc3\xa9\xc3\xa9", 4, "\"\xc3\xa9..."},  // not inside a character
      {ParseJson(Nested(64)), 10, "[[[[[[[[[[..."},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonExcerpt(c.value, c.max), c.excerpt) << c.excerpt;
}

}  // namespace
}  // namespace orvo::encoding
