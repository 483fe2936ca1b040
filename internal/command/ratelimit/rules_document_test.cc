/*
 * Checks DecodeRules on accepted rules, on every whole-document and per-rule refusal with its
 * message prefix, and on the nesting bound that stops a deep document while it is still being
 * parsed.
 */
#include "internal/command/ratelimit/rules_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/error.h"

namespace orvo::command::ratelimitcmd {
namespace {

using ::testing::StartsWith;

TEST(DecodeRulesTest, ReadsRulesInDocumentOrder) {
  std::vector<cp::RateLimitRule> rules = DecodeRules(R"([
    {"id": "a", "createdAt": "2024-03-05T14:07:00Z", "method": "POST", "path": "/p",
     "limit": "200/m", "identifiers": ["host", "header:X-Key"], "priority": "50",
     "conditions": [{"field": "f", "value": "v", "operator": "eq", "source": "context"}],
     "stage": "recv"},
    {"stage": "fetch", "priority": 50, "id": "b", "created_at": "2024-03-05T14:07:00.5+01:00"},
    {}
  ])");
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0].id(), "a");
  EXPECT_EQ(rules[0].created_at().seconds(), 1709647620);
  EXPECT_EQ(rules[0].identifiers_size(), 2);
  EXPECT_EQ(rules[0].conditions(0).operator_(), "eq");
  EXPECT_EQ(rules[0].stage(), "recv");
  EXPECT_EQ(rules[1].id(), "b");
  EXPECT_EQ(rules[1].priority(), rules[0].priority()) << "a number and a string alike";
  // 14:07:00.5+01:00 is 13:07:00.5 UTC, so there are 3600 fewer seconds than in the first rule,
  // and the half second does not count toward seconds.
  EXPECT_EQ(rules[1].created_at().seconds(), 1709647620 - 3600);
  // An empty object is a valid rule with every field at its default.
  EXPECT_EQ(rules[2].id(), "");
}

TEST(DecodeRulesTest, RefusesWholeDocuments) {
  struct Case {
    std::string text;
    std::string error;  // the start of it
  };
  // The first three cases fail in the JSON parser. The next two are not arrays, and the next two
  // hold no rules. The rest fail inside one rule, either in CheckLists (the two "a list" messages)
  // or in the protobuf reader.
  const Case cases[] = {
      {"", "failed unmarshal input: "},
      {"   ", "failed unmarshal input: "},
      {"[{\"id\": \"a\"}", "failed unmarshal input: "},
      {"{\"id\": \"a\"}", "failed unmarshal input: a JSON array of rules expected, not an object"},
      {"\"rules\"", "failed unmarshal input: a JSON array of rules expected"},
      {"[]", "no rules found in input"},
      {"null", "no rules found in input"},
      {"[{\"id\": \"a\"}, {\"idd\": \"b\"}]", "failed unmarshal rule: "},
      {"[{\"priority\": true}]", "failed unmarshal rule: "},
      {"[{\"identifiers\": \"host\"}]", "failed unmarshal rule: identifiers: a list expected"},
      {"[{\"conditions\": {\"field\": \"f\"}}]", "failed unmarshal rule: conditions: a list"},
      {"[{\"identifiers\": [1]}]", "failed unmarshal rule: "},
      {"[{\"createdAt\": \"yesterday\"}]", "failed unmarshal rule: "},
      {"[{\"conditions\": [{\"field\": \"f\", \"op\": \"eq\"}]}]", "failed unmarshal rule: "},
      {"[1]", "failed unmarshal rule: "},
      {"[null]", "failed unmarshal rule: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      DecodeRules(c.text);
      ADD_FAILURE() << "decoded";
    } catch (const Error& error) {
      EXPECT_THAT(error.what(), StartsWith(c.error));
      // No message may carry nlohmann's own exception text, which starts with "[json.exception".
      EXPECT_THAT(error.what(), ::testing::Not(::testing::HasSubstr("json.exception")));
    }
  }
}

// Returns `levels` copies of `open`, then `inside`, then `levels` copies of `close`; Nested(2,
// "[", "", "]") is "[[]]".
std::string Nested(int levels, const std::string& open, const std::string& inside,
                   const std::string& close) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += open;
  text += inside;
  for (int i = 0; i < levels; ++i) text += close;
  return text;
}

// The bound holds while the document is parsed: a rule is never written back out (which
// recurses once per level) from a document deeper than it.
TEST(DecodeRulesTest, RefusesDocumentsNestedTooDeep) {
  const std::string kTooDeep = "failed unmarshal input: nested deeper than 64 levels";
  struct Case {
    std::string name;
    std::string text;
    std::string error;  // the start of it
  };
  // 64 nested arrays pass the parse bound, then fail as a rule because the element is an array
  // rather than an object. 65 arrays trip the bound.
  const Case cases[] = {
      {"64 arrays", Nested(64, "[", "", "]"), "failed unmarshal rule: "},
      {"65 arrays", Nested(65, "[", "", "]"), kTooDeep},
      {"300000 arrays", Nested(300000, "[", "", "]"), kTooDeep},
      {"300000 unclosed arrays", std::string(300000, '['), kTooDeep},
      // The document, a rule, its conditions, a condition: four levels before the 60 below.
      {"64 levels in a condition",
       "[{\"conditions\": [{\"field\": " + Nested(60, "{\"a\":", "1", "}") + "}]}]",
       "failed unmarshal rule: "},
      {"65 levels in a condition",
       "[{\"conditions\": [{\"field\": " + Nested(61, "{\"a\":", "1", "}") + "}]}]", kTooDeep},
      {"objects inside conditions",
       "[{\"conditions\": [" + Nested(200000, "{\"a\":[", "1", "]}") + "]}]", kTooDeep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DecodeRules(c.text);
      ADD_FAILURE() << "decoded";
    } catch (const Error& error) {
      EXPECT_THAT(error.what(), StartsWith(c.error));
    }
  }
}

}  // namespace
}  // namespace orvo::command::ratelimitcmd
