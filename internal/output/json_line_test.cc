#include "internal/output/json_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orvo::output {
namespace {

using nlohmann::ordered_json;

TEST(JsonLine, CompactInKeyOrderWithHtmlSafeEscapes) {
  struct Case {
    ordered_json value;
    std::string line;
  };
  const Case cases[] = {
      {{{"domain", "a.example"}, {"instance_id", "i1"}, {"instance_name", "shop"}},
       R"({"domain":"a.example","instance_id":"i1","instance_name":"shop"})"},
      {{{"b", 1}, {"a", true}}, R"({"b":1,"a":true})"},
      {{{"name", "<b>Tom & Jerry</b>"}},
       R"({"name":"\u003cb\u003eTom \u0026 Jerry\u003c/b\u003e"})"},
      {{{"quote", "say \"hi\"\n"}}, R"({"quote":"say \"hi\"\n"})"},
      {{{"umlaut", "Gr\xc3\xbc\xc3\x9f"}}, "{\"umlaut\":\"Gr\xc3\xbc\xc3\x9f\"}"},
      {{{"broken", "a\xff"}}, "{\"broken\":\"a\xef\xbf\xbd\"}"},
      {{{"controls", "\x1b[2J\x7f\xc2\x9b\xc2\x80\xc2\xa0"}},
       "{\"controls\":\"\\u001b[2J\\u007f\\u009b\\u0080\xc2\xa0\"}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonLine(c.value), c.line);
    // Parsing both lines back shows that the extra escapes change only the spelling, not the
    // value.
    EXPECT_EQ(
        ordered_json::parse(JsonLine(c.value)),
        ordered_json::parse(c.value.dump(-1, ' ', false, ordered_json::error_handler_t::replace)))
        << "the escapes read back as the same value";
  }
  std::ostringstream out;
  // WriteJsonLine adds a single '\n' after the escaped line.
  WriteJsonLine(out, {{"a", "<"}});
  EXPECT_EQ(out.str(), "{\"a\":\"\\u003c\"}\n");
}

}  // namespace
}  // namespace orvo::output
