/*
 * Pins two formats that other code relies on. Container names are a prefix plus year, month, day,
 * hour, minute and second in fourteen digits. The client option file writes the password in double
 * quotes with backslash escapes, so it reads back unchanged.
 */
#include <gtest/gtest.h>

#include "internal/docker/container_name.h"
#include "internal/docker/option_file.h"
#include "testing/memoryengine/memory_engine.h"

namespace orvo::docker {
namespace {

TEST(ContainerName, IsThePrefixAndFourteenDigitsOfLocalTime) {
  std::tm time = testing_support::FixedLocalTime();
  EXPECT_EQ(ContainerName("mysql", time), "mysql20240305140702");
  // An empty prefix leaves just the fourteen digits.
  EXPECT_EQ(ContainerName("", time), "20240305140702");
}

TEST(ClientOptionFile, QuotesThePasswordSoItReadsBackWhole) {
  struct Case {
    std::string password;
    std::string line;
  };
  for (const auto& c : std::vector<Case>{
           {"plain", "password=\"plain\""},
           {"with space # and ; ", "password=\"with space # and ; \""},
           {"q\"uo'te", "password=\"q\\\"uo'te\""},
           {"back\\slash", "password=\"back\\\\slash\""},
           {"two\nlines\ttab", "password=\"two\\nlines\\ttab\""},
       }) {
    // Each expected file is the [client] line followed by a single password line.
    EXPECT_EQ(ClientOptionFile(c.password), "[client]\n" + c.line + "\n") << c.password;
  }
}

}  // namespace
}  // namespace orvo::docker
