/*
 * Checks that ReadGlobalOptions takes each option from an ORVO_-prefixed environment variable and
 * otherwise from the flag's fallback. Each case supplies its environment as a map behind the
 * Registry's lookup function. Five flags are bound that never count as set on the command line, so
 * only the environment or the fallback can decide a value. Every field and JsonOutput are then
 * compared with the case's expectation.
 */
#include "internal/config/global_options.h"

#include <gtest/gtest.h>

#include <map>

#include "internal/registry.h"

namespace orvo {
namespace {

struct OptionsCase {
  const char* name;
  std::map<std::string, std::string> env;
  GlobalOptions expected;
};

class GlobalOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(GlobalOptionsTest, ReadFromTheRegistry) {
  const OptionsCase& c = GetParam();
  // Only names in the case's map resolve, so the real process environment cannot reach a case.
  Registry registry([&](const std::string& name) -> std::optional<std::string> {
    if (auto it = c.env.find(name); it != c.env.end()) return it->second;
    return std::nullopt;
  });
  registry.SetEnvPrefix("orvo");
  // With the prefix, the key "output" is looked up as ORVO_OUTPUT; the environment case also
  // expects ORVO_DATE-FORMAT, hyphen kept, to reach date_format, which has no bound flag.
  registry.AutomaticEnv();
  for (const char* key : {"env", "endpoint", "output", "outpost", "verbose"}) {
    std::string fallback = key == std::string("env")       ? "staging"
                           : key == std::string("output")  ? "text"
                           : key == std::string("verbose") ? "false"
                                                           : "";
    // The first lambda reports the flag as not given and the second gives it an empty value, so
    // the fallback is what remains when the variable is absent: "staging", "text", "false" or
    // empty.
    registry.BindFlag(key, {[] { return false; }, [] { return std::string(); }, fallback});
  }
  GlobalOptions got = ReadGlobalOptions(registry);
  EXPECT_EQ(got.env, c.expected.env);
  EXPECT_EQ(got.endpoint, c.expected.endpoint);
  EXPECT_EQ(got.output, c.expected.output);
  EXPECT_EQ(got.outpost, c.expected.outpost);
  // The "verbose words" case expects "yes" to read as false, like an absent variable.
  EXPECT_EQ(got.verbose, c.expected.verbose);
  EXPECT_EQ(got.date_format, c.expected.date_format);
  // Exact equality with "json" decides, so the "JSON", "Json" and " json" cases keep their text in
  // output yet expect JsonOutput to be false.
  EXPECT_EQ(got.JsonOutput(), c.expected.output == "json");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlobalOptionsTest,
    ::testing::Values(
        OptionsCase{"defaults", {}, {"staging", "", "text", "", false, ""}},
        OptionsCase{"environment",
                    {{"ORVO_ENV", "local"},
                     {"ORVO_ENDPOINT", "127.0.0.1:9"},
                     {"ORVO_OUTPUT", "json"},
                     {"ORVO_OUTPOST", "eu1"},
                     {"ORVO_VERBOSE", "true"},
                     {"ORVO_DATE-FORMAT", "2006-01-02"}},
                    {"local", "127.0.0.1:9", "json", "eu1", true, "2006-01-02"}},
        // Only the exact text selects JSON.
        OptionsCase{
            "upper-case json", {{"ORVO_OUTPUT", "JSON"}}, {"staging", "", "JSON", "", false, ""}},
        OptionsCase{
            "capitalised json", {{"ORVO_OUTPUT", "Json"}}, {"staging", "", "Json", "", false, ""}},
        OptionsCase{"json after a blank",
                    {{"ORVO_OUTPUT", " json"}},
                    {"staging", "", " json", "", false, ""}},
        OptionsCase{
            "another format", {{"ORVO_OUTPUT", "yaml"}}, {"staging", "", "yaml", "", false, ""}},
        OptionsCase{
            "verbose words", {{"ORVO_VERBOSE", "yes"}}, {"staging", "", "text", "", false, ""}}),
    [](const auto& info) {
      // Parameter names may hold only letters, digits and underscores: "upper-case json" becomes
      // "upper_case_json".
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

}  // namespace
}  // namespace orvo
