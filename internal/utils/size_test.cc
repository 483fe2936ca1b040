/*
 * Checks size formatting against worked cases: decimal and binary scaling, the last unit, where
 * scaling stops, precision and the custom format directives.
 */
#include "internal/utils/size.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvo::utils {
namespace {

TEST(HumanSizeWithPrecision, DecimalUnits) {
  struct Case {
    double size;
    int precision;
    const char* want;
  };
  // 999999 becomes 999.999 kB, below 1000, and %.4g rounds it to 1000kB; 1e30 divides eight times
  // to 1e6 in YB, the last unit, shown as 1e+06; -5000 never scales, as the loop needs a size of
  // at least the base.
  for (const Case& c : {Case{999, 4, "999B"}, Case{1000, 4, "1kB"}, Case{999999, 4, "1000kB"},
                        Case{1234567, 4, "1.235MB"}, Case{0, 4, "0B"}, Case{-5000, 4, "-5000B"},
                        Case{1e27, 4, "1000YB"}, Case{1e30, 4, "1e+06YB"}, Case{512, 2, "5.1e+02B"},
                        Case{1e9, 4, "1GB"}, Case{0.5, 4, "0.5B"}}) {
    EXPECT_EQ(HumanSizeWithPrecision(c.size, c.precision), c.want) << c.size;
  }
}

TEST(CustomSize, BinaryUnits) {
  struct Case {
    double size;
    const char* want;
  };
  for (const Case& c :
       {Case{1023, "1023B"}, Case{1024, "1KiB"}, Case{1536, "1.5KiB"}, Case{1048575, "1024KiB"},
        Case{1048576, "1MiB"}, Case{5000000, "4.768MiB"}, Case{std::pow(1024.0, 9), "1024YiB"}}) {
    // 5000000 / 1024 / 1024 is 4.768... MiB; 1024 to the power 9 runs out of units at YiB and
    // stays 1024.
    EXPECT_EQ(CustomSize("%.4g%s", c.size, 1024, BinaryUnits), c.want) << c.size;
  }
}

TEST(CustomSize, FormatsTheCallerGives) {
  struct Case {
    const char* format;
    const char* want;
  };
  // %d is copied as it stands, and a lone trailing % is kept.
  for (const Case& c : {Case{"%.4g %s", "1.5 KiB"}, Case{"%s=%08.2f", "KiB=00001.50"},
                        Case{"%.1e%s (100%%)", "1.5e+00KiB (100%)"}, Case{"%d%s", "%dKiB"},
                        Case{"%.2g%", "1.5%"}, Case{"plain", "plain"}}) {
    EXPECT_EQ(CustomSize(c.format, 1536, 1024, BinaryUnits), c.want) << c.format;
  }
}

TEST(Units, Tables) {
  EXPECT_EQ(DecimalUnits.size(), 9u);
  EXPECT_EQ(BinaryUnits.size(), 9u);
  EXPECT_EQ(DecimalUnits[1], "kB");
  EXPECT_EQ(DecimalUnits[8], "YB");
  EXPECT_EQ(BinaryUnits[1], "KiB");
  EXPECT_EQ(BinaryUnits[8], "YiB");
}

}  // namespace
}  // namespace orvo::utils
