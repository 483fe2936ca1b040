/*
 * Checks that FormatOf selects JSON only for the exact lower-case "json"; other capitalisations,
 * surrounding blanks, the empty setting and unknown names all give text.
 */
#include "internal/output/format.h"

#include <gtest/gtest.h>

namespace orvo::output {
namespace {

TEST(FormatOf, OnlyExactJsonSelectsJson) {
  struct Case {
    std::string_view setting;
    Format want;
  };
  for (const Case& c :
       {Case{"json", Format::kJson}, Case{"text", Format::kText}, Case{"JSON", Format::kText},
        Case{"Json", Format::kText}, Case{" json", Format::kText}, Case{"json ", Format::kText},
        Case{"", Format::kText}, Case{"yaml", Format::kText}}) {
    // The setting is printed between quotes so that a stray blank is visible in a failure.
    EXPECT_EQ(FormatOf(c.setting), c.want) << '"' << c.setting << '"';
  }
}

}  // namespace
}  // namespace orvo::output
