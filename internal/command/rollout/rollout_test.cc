// End-to-end tests of `orvo rollout`: the lookups and the one rollout call of each command, its
// texts, and the tests that end it before the rollout service is called.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/e2e/expected_output.h"
#include "testing/e2e/orvo_test.h"
#include "testing/e2e/scenario_builder.h"

namespace orvo::command::rolloutcmd {
namespace {

using nlohmann::json;
using testing_support::ControlplaneMethod;
using testing_support::Env;
using testing_support::PlainBox;
using testing_support::Result;
using Strings = std::vector<std::string>;

// Prefix of every rollout service method on the fake platform; tests append Search, Get, Create,
// Start, Stats, Abort or UpdateTags.
const std::string kRollouts = ControlplaneMethod("RolloutService/");
const std::string kVersionSearch = ControlplaneMethod("VersionService/Search");
// Serves both as the rollout the fake platform knows and as the ID that Create answers with.
const std::string kRolloutId = "0f8c2a4e-5b1d-4c3a-9e7f-1a2b3c4d5e6f";

// A VersionService/Search answer that holds one version with the given ID, which is what the
// version picker resolves a flag from.
json Versions(const std::string& id) { return {{"response", {{"versions", {{{"id", id}}}}}}}; }

class RolloutTest : public testing_support::OrvoTest {
 protected:
  // Runs go under the `rollout` command, so tests pass only the verb and its flags.
  RolloutTest() : OrvoTest({"rollout"}) {}
  Env Settings() override { return ClientCredentials(); }

  // The rollout kRolloutId exists, tagged ZERO_DOWNTIME; `methods` adds or replaces answers.
  void Platform(json methods = json::object()) {
    // Search must answer for the picker to resolve kRolloutId; Get is what update-tags reads.
    json all = {{kRollouts + "Search", {{"response", {{"rollouts", {{{"id", kRolloutId}}}}}}}},
                {kRollouts + "Get",
                 {{"response", {{"rollout", {{"id", kRolloutId}, {"tags", {"ZERO_DOWNTIME"}}}}}}}}};
    // update replaces a whole top-level key, so a test's entry for Get drops the default rollout
    // and its tags.
    all.update(methods);
    // Each call starts a fresh platform whose recorded requests begin empty; the loops below rely
    // on this to see exactly one request per case.
    StartPlatform(json{{"methods", all}}.dump());
  }
  Strings RolloutMethods() {
    Strings methods;
    for (const std::string& method : platform().Methods()) {
      // Search is left out because every picker lookup calls it; what remains are the calls a
      // command made on its own.
      if (method.starts_with(kRollouts) && method != kRollouts + "Search")
        methods.push_back(method);
    }
    return methods;
  }
};

TEST_F(RolloutTest, CreateSendsBothVersionsAndTheInstances) {
  struct Case {
    Strings flags;
    json instances;
  };
  // Instances absent, given comma-separated, and given by repeating the flag; the last two must
  // send the same list.
  const Case cases[] = {
      {{}, nullptr},
      {{"--instance-id", "a,b"}, {"a", "b"}},
      {{"--instance-id", "a", "--instance-id", "b"}, {"a", "b"}},
  };
  for (const Case& c : cases) {
    // The source lookup answers v-1, the target lookup v-2.
    Platform({{kVersionSearch, {Versions("v-1"), Versions("v-2")}},
              {kRollouts + "Create", {{"response", {{"id", kRolloutId}}}}}});
    Strings args = {"create", "--source-version", "v-1", "--target-version", "v-2"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    Result r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, PlainBox("Rollout created: " + kRolloutId));
    json request = {{"sourceVersion", "v-1"}, {"targetVersion", "v-2"}};
    // With no instances, the request carries no instanceIds key at all.
    if (!c.instances.is_null()) request["instanceIds"] = c.instances;
    EXPECT_EQ(platform().Requests(kRollouts + "Create"), std::vector<json>{request});
    std::vector<json> lookups = platform().Requests(kVersionSearch);
    ASSERT_EQ(lookups.size(), 2u);
    // The target lookup asks for a single hit, with a term query on the version ID field.
    EXPECT_EQ(lookups[1], json::parse(R"({"searchRequest": {"size": "1",
        "termQuery": [{"value": "v-2", "field": "VERSION_FIELD_ID"}]}})"));
  }
}

TEST_F(RolloutTest, CreateRefusesTheSameVersionTwice) {
  // Both lookups get v-1, so the IDs match and create fails before any rollout call.
  Platform({{kVersionSearch, Versions("v-1")}});
  Result r = Run({"create", "--source-version", "v-1", "--target-version", "v-1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: source and target version cannot be the same\n");
  EXPECT_TRUE(RolloutMethods().empty());
  // The default platform answers no version search, so the source lookup already fails.
  Platform();
  Result unknown = Run({"create", "--source-version", "v-1", "--target-version", "v-2"});
  EXPECT_EQ(unknown.err, "Error: version with ID v-1 not found\n");
  EXPECT_TRUE(RolloutMethods().empty());
}

TEST_F(RolloutTest, StartChecksTheConcurrencyBeforeTheCall) {
  Platform();
  for (const char* concurrency : {"0", "-3"}) {
    Result r = Run({"start", "--rollout-id", kRolloutId, "--concurrency", concurrency});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: concurrency must be greater than 0\n");
  }
  EXPECT_TRUE(RolloutMethods().empty());
  // Without --concurrency the request carries the default 1, as the first recorded Start shows.
  Result r = Run({"start", "--rollout-id", kRolloutId});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  r = Run({"start", "--rollout-id", kRolloutId, "--concurrency", "5"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(platform().Requests(kRollouts + "Start"),
            (std::vector<json>{{{"id", kRolloutId}, {"concurrency", "1"}},
                               {{"id", kRolloutId}, {"concurrency", "5"}}}));
}

TEST_F(RolloutTest, InfoPrintsTheStatisticsAsJson) {
  Platform({{kRollouts + "Stats",
             {{"response",
               {{"planned", "10"},
                {"finished", "4"},
                {"avgDuration", 1.5},
                {"status", "RUNNING"},
                {"concurrency", "2"}}}}}});
  // --output text still gives JSON, and the int64 counters come back as strings.
  Result r = Run({"info", "--rollout-id", kRolloutId, "--output", "text"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\n \"planned\": \"10\",\n \"finished\": \"4\",\n \"avgDuration\": 1.5,\n"
            " \"status\": \"RUNNING\",\n \"concurrency\": \"2\"\n}\n");
  EXPECT_EQ(platform().Requests(kRollouts + "Stats"), (std::vector<json>{{{"id", kRolloutId}}}));

  // With no Stats answer configured, the platform returns an empty response.
  Platform();
  r = Run({"info", "--rollout-id", kRolloutId});
  EXPECT_EQ(r.out, "{}\n") << "a rollout whose counters are all zero";
}

TEST_F(RolloutTest, AbortPrintsNothing) {
  Platform();
  Result r = Run({"abort", "--rollout-id", kRolloutId, "extra"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(RolloutMethods(), Strings{kRollouts + "Abort"});
  // The rollout picker looks the flag up with a one-hit term query on the rollout ID field.
  EXPECT_EQ(platform().Requests(kRollouts + "Search").at(0),
            json::parse(R"({"searchRequest":
      {"size": "1", "termQuery": [{"value": ")" +
                        kRolloutId + R"(", "field": "ROLLOUT_FIELD_ID"}]}})"));
}

TEST_F(RolloutTest, UnknownRolloutOrNoTerminal) {
  // An empty Search answer matches no rollout, so each verb fails at the picker.
  Platform({{kRollouts + "Search", {{"response", json::object()}}}});
  for (const char* verb : {"start", "update-tags", "info", "abort"}) {
    Result r = Run({verb, "--rollout-id", "r-9"});
    EXPECT_EQ(r.status, 1) << verb;
    EXPECT_EQ(r.err, "Error: rollout with ID r-9 not found\n") << verb;
    // Without the flag the picker would prompt, which fails because the test has no terminal.
    Result picker = Run({verb});
    EXPECT_EQ(picker.status, 1) << verb;
    EXPECT_THAT(picker.err, ::testing::HasSubstr("not a terminal")) << verb;
  }
  EXPECT_TRUE(RolloutMethods().empty());
}

TEST_F(RolloutTest, UpdateTagsWithoutARolloutInTheAnswerSendsNoUpdate) {
  // Search still finds the rollout, but Get answers without one, so update-tags stops before
  // UpdateTags.
  Platform({{kRollouts + "Get", {{"response", json::object()}}}});
  Result r = Run({"update-tags", "--rollout-id", kRolloutId, "--tags", "ZERO_DOWNTIME"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: rollout with ID " + kRolloutId + " not found\n");
  EXPECT_EQ(RolloutMethods(), Strings{kRollouts + "Get"});
}

TEST_F(RolloutTest, UpdateTagsAsksAndSoNeedsATerminal) {
  Platform();
  // The flag only preselects tags; the multi-select still opens, and it needs a terminal.
  Result r = Run({"update-tags", "--rollout-id", kRolloutId, "--tags", "ZERO_DOWNTIME"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, ::testing::HasSubstr("not a terminal"));
  EXPECT_EQ(RolloutMethods(), Strings{kRollouts + "Get"}) << "no update without an answer";

  // A gRPC error from Get is printed in the "rpc error: code = ... desc = ..." form.
  Platform({{kRollouts + "Get", {{"error", {{"code", "INTERNAL"}, {"message", "down"}}}}}});
  r = Run({"update-tags", "--rollout-id", kRolloutId});
  EXPECT_EQ(r.err, "Error: rpc error: code = Internal desc = down\n");
}

}  // namespace
}  // namespace orvo::command::rolloutcmd
