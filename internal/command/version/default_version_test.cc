// End-to-end tests of `orvo version get-default-version` and `set-default-version`: the outpost
// the setting names, looked up on the control plane, then the outpost's own call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/e2e/orvo_test.h"
#include "testing/e2e/scenario_builder.h"

namespace orvo::command::versioncmd {
namespace {

using nlohmann::json;
using testing_support::ControlplaneMethod;
using testing_support::Env;
using testing_support::OutpostMethod;
using testing_support::Result;
using Strings = std::vector<std::string>;

// Control-plane lookups of one outpost and of the list the picker offers.
const std::string kOutpostGet = ControlplaneMethod("OutpostService/Get");
const std::string kOutpostList = ControlplaneMethod("OutpostService/List");
// A prefix; the outpost's own version methods are appended to it.
const std::string kOutpostVersions = OutpostMethod("VersionService/");

class DefaultVersionTest : public testing_support::OrvoTest {
 protected:
  // Runs go under the version command, so each argument list starts at the subcommand.
  DefaultVersionTest() : OrvoTest({"version"}) {}
  Env Settings() override { return ClientCredentials(); }

  // Scripts the outpost lookup to answer eu1 and the outpost's GetDefaultVersion to answer
  // default_version.
  void Platform(const json& default_version) {
    StartPlatform(
        json{{"methods",
              {{kOutpostGet, {{"response", {{"outpost", {{"id", "eu1"}}}}}}},
               {kOutpostVersions + "GetDefaultVersion", {{"response", default_version}}}}}}
            .dump());
  }
};

TEST_F(DefaultVersionTest, GetPrintsTheOutpostsDefaultAsOneLine) {
  Platform({{"id", "v-3"}});
  Result r = Run({"get-default-version", "--outpost", "eu1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "v-3\n");
  EXPECT_EQ(platform().Methods(), (Strings{kOutpostGet, kOutpostVersions + "GetDefaultVersion"}));
  // The lookup asks the control plane for the outpost the --outpost setting names.
  EXPECT_EQ(platform().Requests(kOutpostGet), (std::vector<json>{{{"id", "eu1"}}}));

  // An answer without an id prints an empty line.
  Platform(json::object());
  r = Run({"get-default-version", "--outpost", "eu1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "\n");
}

TEST_F(DefaultVersionTest, SetSendsTheIdentifierAndPrintsNothing) {
  Platform(json::object());
  // An empty id is accepted; its request has no id field, as the second recorded request,
  // json::object(), shows.
  for (const char* id : {"v-4", ""}) {
    Result r = Run({"set-default-version", "--id", id, "--outpost", "eu1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(platform().Requests(kOutpostVersions + "SetDefaultVersion"),
            (std::vector<json>{{{"id", "v-4"}}, json::object()}));
  // Leaving --id out entirely fails as a required flag, unlike giving it empty.
  Result missing = Run({"set-default-version", "--outpost", "eu1"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Error: required flag(s) \"id\" not set\n");
}

TEST_F(DefaultVersionTest, WithoutTheOutpostSettingTheChoiceNeedsATerminal) {
  Platform(json::object());
  // Without --outpost the command lists outposts to choose from and fails because no terminal is
  // attached.
  Result r = Run({"get-default-version"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, ::testing::HasSubstr("not a terminal"));
  EXPECT_EQ(platform().Methods(), Strings{kOutpostList});
}

TEST_F(DefaultVersionTest, ScaleAlwaysAsksForTheOutpost) {
  // Scale lists outposts for a choice even with --outpost given, fails on the missing terminal,
  // and never calls Scale.
  StartPlatform(json{{"methods",
                      {{ControlplaneMethod("VersionService/Search"),
                        {{"response", {{"versions", {{{"id", "v-1"}}}}}}}}}}}
                    .dump());
  Result r = Run({"scale", "--id", "v-1", "--outpost", "eu1", "--web", "2", "--worker", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, ::testing::HasSubstr("not a terminal"));
  EXPECT_EQ(platform().Methods().back(), kOutpostList);
  EXPECT_TRUE(platform().Requests(kOutpostVersions + "Scale").empty());
}

}  // namespace
}  // namespace orvo::command::versioncmd
