// End-to-end tests of `orvo instance-data`: the built binary against the fake platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "testing/e2e/orvo_test.h"
#include "testing/e2e/scenario_builder.h"

namespace orvo::command::instancedatacmd {
namespace {

using nlohmann::json;
using testing_support::ControlplaneMethod;
using testing_support::OutpostMethod;
using testing_support::Result;
using testing_support::ScenarioBuilder;
using Strings = std::vector<std::string>;

// An ID that the Search answer below knows; the second test uses one it doesn't.
const std::string kInstanceId = "inst-aaaaaaaaaaaaaaa01";
const std::string kList = OutpostMethod("InstanceDataService/List");

class InstanceDataTest : public testing_support::OrvoTest {};

// Programs read it: one compact line of JSON, whatever the output option says.
TEST_F(InstanceDataTest, ListPrintsOneLineOfJsonInEveryOutputForm) {
  // The answer mixes a full value, a bare value and a key with no values, so the equality check
  // below needs the output to drop nothing and add no empty fields.
  const json answer = json::parse(R"({"items": [
      {"key": "plan", "values": [{"value": "bough", "createdAt": "2024-03-05T14:07:09Z",
                                  "origin": "billing"}, {"value": "sprig"}]},
      {"key": "locale"}]})");
  // Search maps the instance to outpost op1, so the List call is sent there.
  StartPlatform(ScenarioBuilder()
                    .Answer(ControlplaneMethod("InstanceService/Search"),
                            {{"instances", {{{"instanceId", kInstanceId}, {"outpostId", "op1"}}}}})
                    .Answer(kList, answer)
                    .Json());
  // The default, text and json forms must all print the same line.
  for (const Strings& output :
       {Strings{}, Strings{"--output", "text"}, Strings{"--output", "json"}}) {
    Strings args = {"instance-data", "list", "--instance-id", kInstanceId};
    args.insert(args.end(), output.begin(), output.end());
    Result r = Orvo(args, ClientCredentials());
    EXPECT_EQ(r.status, 0) << r.err;
    // One newline and no spaces together mean compact JSON on a single line.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_EQ(r.out.find(' '), std::string::npos) << r.out;
    EXPECT_EQ(json::parse(r.out), answer);
  }
  // The outpost gets nothing but the instance ID.
  EXPECT_EQ(platform().Requests(kList)[0], json({{"instanceId", kInstanceId}}));
}

TEST_F(InstanceDataTest, AnUnknownInstanceAsksNoOutpost) {
  // An empty scenario gives the search no instances, so the ID cannot be found.
  StartPlatform("{}");
  Result r = Orvo({"instance-data", "list", "--instance-id", "nope"}, ClientCredentials());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: instance with ID nope not found\n");
  // Only the search ran, so the lookup failed before any outpost was chosen.
  EXPECT_EQ(platform().Methods(), Strings{ControlplaneMethod("InstanceService/Search")});
}

}  // namespace
}  // namespace orvo::command::instancedatacmd
