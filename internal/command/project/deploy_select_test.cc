// Which entries a deploy makes from the flags, the prompts and the outpost targets.
#include "internal/command/project/deploy_select.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "internal/error.h"
#include "testing/matchers/error_text.h"

namespace orvo::command::projectcmd {
namespace {

using ::orvo::testing_support::ThrowsErrorText;
using Names = std::vector<std::string>;

// api is a plain service, worker runs on outposts with a staging profile that its entries must
// replace, and resize has two regions, which SelectServices does not expand.
DeployConfig Project() {
  return ParseProjectFile(R"(
services:
  - {name: api, profile: {staging: api-staging}, ecs: {cluster: c}}
  - {name: worker, outpost: true, profile: {staging: ignored}, ecs: {cluster: c}}
  - {name: resize, lambda: {function_name: fn, regions: [eu-central-1, us-east-1], arch: amd64}}
)");
}

// A `ticked` of nullopt makes every prompt throw; `entries` is checked only when `error` is empty.
struct Case {
  const char* name;
  Names services, outposts;
  std::optional<Names> ticked;  // what the prompts answer; nothing: they fail
  Names targets;
  Names entries;  // or the error
  std::string error;
  std::vector<std::string> prompts;  // titles asked, in order
  bool fetched;
};

// Lets gtest print the case's name instead of its bytes on a failure.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SelectServicesTest : public ::testing::TestWithParam<Case> {};

TEST_P(SelectServicesTest, Selects) {
  const Case& c = GetParam();
  std::vector<std::string> prompts;
  bool fetched = false;
  DeploySelection selection{
      c.services, c.outposts,
      [&](const std::string& title, const Names& options) {
        prompts.push_back(title);
        if (!c.ticked) throw Error("user aborted");
        Names chosen;
        for (const std::string& option : options) {
          if (std::find(c.ticked->begin(), c.ticked->end(), option) != c.ticked->end()) {
            chosen.push_back(option);
          }
        }
        return chosen;
      },
      [&] {
        fetched = true;
        return c.targets;
      }};
  std::ostringstream out;
  try {
    Names names;
    for (const ServiceConfig& entry : SelectServices(Project(), "staging", selection, out)) {
      names.push_back(entry.name);
    }
    // A case that expects an error fails here when no error was thrown.
    EXPECT_EQ(c.error, "");
    EXPECT_EQ(names, c.entries);
  } catch (const Error& e) {
    EXPECT_EQ(e.what(), c.error);
  }
  EXPECT_EQ(prompts, c.prompts);
  EXPECT_EQ(fetched, c.fetched);
  // The notice is expected exactly when the targets were fetched and came back empty.
  EXPECT_EQ(out.str(), fetched && c.targets.empty()
                           ? "No outpost targets found for the current environment.\n"
                           : "");
}

const char* kServicesPrompt = "Select services to deploy";
const char* kTargetsPrompt = "Select outpost targets to deploy to";

// Fields in order: name, services, outposts, ticked, targets, entries, error, prompts, fetched.
// For example, in all_with_outpost_flag the targets {op1, op2} filtered by {op2, op9} give only
// "op2 (worker)", placed where worker sits in the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectServicesTest,
    ::testing::Values(
        Case{"flag_names_one_and_an_unknown",
             {"resize", "nope"},
             {},
             {},
             {},
             {"resize"},
             "",
             {},
             false},
        Case{"flag_names_none",
             {"nope"},
             {},
             {},
             {},
             {},
             "none of the provided services were found in the config",
             {},
             false},
        // "all" with another value is a name like any other.
        Case{"all_among_others", {"all", "api"}, {}, {}, {}, {"api"}, "", {}, false},
        Case{"all_with_outpost_flag",
             {"all"},
             {"op2", "op9"},
             {},
             {"op1", "op2"},
             {"api", "op2 (worker)", "resize"},
             "",
             {},
             true},
        Case{"prompted_services_and_targets",
             {},
             {},
             Names{"worker", "op1", "op3"},
             {"op1", "op2", "op3"},
             {"op1 (worker)", "op3 (worker)"},
             "",
             {kServicesPrompt, kTargetsPrompt},
             true},
        Case{"services_prompt_aborted",
             {},
             {},
             std::nullopt,
             {},
             {},
             "failed to select services: user aborted",
             {kServicesPrompt},
             false},
        Case{"targets_prompt_aborted",
             {"worker"},
             {},
             std::nullopt,
             {"op1"},
             {},
             "failed to select outpost targets: user aborted",
             {kTargetsPrompt},
             true},
        Case{"no_targets_with_flag",
             {"worker"},
             {"all"},
             {},
             {},
             {},
             "none of the provided outpost targets were found for the selected services",
             {},
             true},
        Case{"no_targets_prompted_gives_no_entry",
             {"worker", "api"},
             {},
             Names{},
             {},
             {"api"},
             "",
             {kTargetsPrompt},
             true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SelectServices, OneServiceWithoutAPromptAndOutpostProfiles) {
  DeployConfig config = ParseProjectFile(
      "services: [{name: worker, outpost: true, profile: {staging: x}, ecs: {cluster: c}}]\n");
  // The null multi_select would throw if called, so passing shows that a lone service and an "all"
  // outposts flag need no prompt.
  DeploySelection selection{{}, {"all"}, nullptr, [] { return Names{"op1", "op2"}; }};
  std::ostringstream out;
  auto entries = SelectServices(config, "production", selection, out);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].name, "op2 (worker)");
  // The file's staging profile is gone; only the environment passed in maps to the target.
  EXPECT_EQ(entries[1].profile, (std::map<std::string, std::string>{{"production", "op2"}}));
}

TEST(ExpandServices, OneEntryPerRegion) {
  DeployConfig config = ParseProjectFile(R"(
services:
  - {name: api, ecs: {cluster: c}}
  - {name: resize, lambda: {function_name: fn, regions: [eu-central-1, us-east-1], arch: amd64}}
  - {name: empty, lambda: {function_name: fn2}}
)");
  // Takes the loaded services directly, with no selection step.
  auto expanded = ExpandServices(config.services);
  ASSERT_EQ(expanded.size(), 4u);
  EXPECT_EQ(expanded[0].name, "api");
  EXPECT_EQ(expanded[1].name, "resize (eu-central-1)");
  EXPECT_EQ(expanded[2].name, "resize (us-east-1)");
  EXPECT_EQ(expanded[2].lambda->regions, Names{"us-east-1"});
  EXPECT_EQ(expanded[2].lambda->arch, "amd64");
  EXPECT_EQ(expanded[2].lambda->function_name, "fn");
  EXPECT_EQ(expanded[3].name, "empty");  // kept; its deploy reports the missing regions
  // ExpandServices takes its input by const reference, so the loaded config keeps the unsplit
  // entry.
  EXPECT_EQ(config.services[1].name, "resize") << "the loaded file is not changed";
}

}  // namespace
}  // namespace orvo::command::projectcmd
