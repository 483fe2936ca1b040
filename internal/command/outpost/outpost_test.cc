// End-to-end tests of `orvo outpost`: the built binary against the fake platform.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testing/e2e/expected_output.h"
#include "testing/e2e/orvo_test.h"
#include "testing/e2e/scenario_builder.h"

namespace orvo::command::outpostcmd {
namespace {

using nlohmann::json;
using testing_support::ControlplaneMethod;
using testing_support::Env;
using testing_support::PlainBox;
using testing_support::Result;
using testing_support::ScenarioBuilder;
using Strings = std::vector<std::string>;

// Full control plane method names as the platform records them, used to read back requests.
const std::string kCreate = ControlplaneMethod("OutpostService/Create");
const std::string kList = ControlplaneMethod("OutpostService/List");

class OutpostTest : public testing_support::OrvoTest {};

TEST_F(OutpostTest, CreateWithEveryFlagAsksNothing) {
  StartPlatform("{}");
  // Both accepted type texts, each with the enum name the request must carry in JSON.
  for (const auto& [type, value] : {std::pair{"shared", "OUTPOST_TYPE_SHARED"},
                                    std::pair{"dedicated", "OUTPOST_TYPE_DEDICATED"}}) {
    // All five flags plus a stray argument: nothing is prompted and the extra argument is ignored.
    Result r = Orvo({"outpost", "create", "--id", "eu9", "--type", type, "--region", "eu-central-1",
                     "--account-id", "123456789012", "--endpoint-host", "eu9.example", "extra"},
                    ClientCredentials());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, PlainBox("Outpost successfully created"));
    // back() reads this iteration's request, since both runs share one platform.
    EXPECT_EQ(platform().Requests(kCreate).back(), json({{"id", "eu9"},
                                                         {"outpostType", value},
                                                         {"awsRegion", "eu-central-1"},
                                                         {"awsAccountId", "123456789012"},
                                                         {"endpointHost", "eu9.example"}}));
  }
}

TEST_F(OutpostTest, CreateRefusesAnotherTypeBeforeAskingOn) {
  struct Case {
    Strings type_flag;
    std::string error;
  };
  // Case-differing and unknown types fail in ParseType; with no type flag the select fails first
  // off a terminal.
  const Case cases[] = {
      {{"--type", "Shared"}, "Error: invalid outpost type\n"},
      {{"--type", "regional"}, "Error: invalid outpost type\n"},
      {{}, "Error: flag type is required\n"},  // off a terminal
  };
  StartPlatform("{}");
  for (const Case& c : cases) {
    // No region: reaching its question off a terminal would fail otherwise.
    Strings args = {"outpost", "create", "--id", "eu9"};
    args.insert(args.end(), c.type_flag.begin(), c.type_flag.end());
    Result r = Orvo(args, ClientCredentials());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.error);
  }
  // No case reaches the control plane, so no request is made at all.
  EXPECT_TRUE(platform().Calls().empty());
}

// The second outpost has a type number without a name and no creation time.
const json kOutposts = json::parse(R"({"outposts": [
    {"id": "eu1", "outpostType": "OUTPOST_TYPE_SHARED", "awsRegion": "eu-central-1",
     "awsAccountId": "111", "endpointHost": "eu1.example", "createdAt": "2024-03-05T14:07:09Z"},
    {"id": "us1", "outpostType": 7, "awsRegion": "us-east-1"}]})");

TEST_F(OutpostTest, ListShowsTheCreationTimeInTheChosenLayout) {
  StartPlatform(ScenarioBuilder().Answer(kList, kOutposts).Json());
  struct Case {
    Env env;
    std::string eu1_created;
    std::string us1_created;
  };
  // The default layout, then two layouts given through ORVO_DATE-FORMAT; the unset creation time
  // formats as the Unix epoch.
  const Case cases[] = {
      {{}, "05 Mar 24 14:07 UTC", "01 Jan 70 00:00 UTC"},
      {{{"ORVO_DATE-FORMAT", "2006-01-02T15:04:05Z07:00"}},
       "2024-03-05T14:07:09Z",
       "1970-01-01T00:00:00Z"},
      {{{"ORVO_DATE-FORMAT", "Monday 2 Jan 3:04PM"}},
       "Tuesday 5 Mar 2:07PM",
       "Thursday 1 Jan 12:00AM"},
  };
  for (const Case& c : cases) {
    // Each case adds its environment on top of the client credentials.
    Env env = ClientCredentials();
    env.insert(c.env.begin(), c.env.end());
    Result r = Orvo({"outpost", "list", "--output", "JSON"}, env);  // only "json" is JSON
    EXPECT_EQ(r.status, 0) << r.err;
    // Rows are matched by fragment, since column widths depend on the layout.
    EXPECT_NE(r.out.find("│ eu1 │ " + c.eu1_created), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("│ us1 │ " + c.us1_created), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("│ OUTPOST_TYPE_SHARED │ eu-central-1 │ 111"), std::string::npos) << r.out;
    // Type 7 has no enum name, so TypeText shows its number, padded to the column.
    EXPECT_NE(r.out.find("│ 7                   │ us-east-1"), std::string::npos) << r.out;
  }
  // The list request carries no fields.
  EXPECT_EQ(platform().Requests(kList)[0], json::object());
}

TEST_F(OutpostTest, ListAsJsonAndEmpty) {
  StartPlatform(ScenarioBuilder().Answer(kList, kOutposts).Json());
  Result all = Orvo({"outpost", "list", "--output", "json"}, ClientCredentials());
  EXPECT_EQ(all.status, 0) << all.err;
  json expected = kOutposts;
  // The unnamed type stays the number 7, as proto JSON writes unknown enum values.
  expected["outposts"][1]["outpostType"] = 7;
  EXPECT_EQ(json::parse(all.out), expected);

  StartPlatform("{}");
  // An empty answer prints as {} in JSON form and as a header-only table otherwise.
  EXPECT_EQ(Orvo({"outpost", "list", "--output", "json"}, ClientCredentials()).out, "{}\n");
  Result table = Orvo({"outpost", "list"}, ClientCredentials());
  EXPECT_EQ(table.out, R"(┌────┬─────────┬──────┬────────────┬────────────────┬──────────┐
│ ID │ CREATED │ TYPE │ AWS REGION │ AWS ACCOUNT ID │ ENDPOINT │
└────┴─────────┴──────┴────────────┴────────────────┴──────────┘
)");
}

TEST_F(OutpostTest, AFailedListIsLoggedAndFails) {
  StartPlatform(ScenarioBuilder().Fail(kList, "UNAVAILABLE", "down for repairs").Json());
  // -v makes the call log appear on stderr.
  Result r = Orvo({"outpost", "list", "-v"}, ClientCredentials());
  r.err = testing_support::PlainText(r.err);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("gRPC call completed"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("method=OutpostService.List"), std::string::npos) << r.err;
  // A failed call logs zero results.
  EXPECT_NE(r.err.find("result_count=0"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Error: rpc error: code = Unavailable desc = down for repairs\n"),
            std::string::npos)
      << r.err;
  // Nothing reaches stdout on failure.
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace orvo::command::outpostcmd
