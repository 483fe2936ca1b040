// `instance create` end to end, every answer given by flags (off a terminal).
#include <gtest/gtest.h>

#include "testing/e2e/instance_fixture.h"

namespace orvo::command::instancecmd {
namespace {

// Full method names as the fake platform records them, used to check both the requests and their
// order.
const std::string kNameCheck = ControlplaneMethod("InstanceService/IsNameAvailable");
const std::string kWithAccount = ControlplaneMethod("InstanceService/CreateWithQbdAccount");
const std::string kWithoutAccount = ControlplaneMethod("InstanceService/Create");
const std::string kVersionSearch = ControlplaneMethod("VersionService/Search");

// The answer names the instance differently from what was asked: the text line must not.
const json kCreated = {{"instanceId", "inst-new"},
                       {"instanceName", "<Shop> & Co"},
                       {"domain", "shop-b.stellarch.example"}};

// Each test or case calls Start or StartAvailable, and each of those starts a new platform with
// the scenario it is given.
class InstanceCreateTest : public InstanceCommandTest {
 protected:
  // The name is free and both create methods answer kCreated, so the run's output does not depend
  // on --without-qbd.
  void StartAvailable() {
    Start({{kNameCheck, {{"response", {{"isAvailable", true}}}}},
           {kWithAccount, {{"response", kCreated}}},
           {kWithoutAccount, {{"response", kCreated}}}});
  }
  // Gives the name, version, owner and e-mail, but no plan, so each test decides about
  // --plan-type; more is appended at the end.
  static Strings Create(const Strings& more) {
    Strings args = {"instance", "create",  "--instance-name", "shop-b",  "--version-id",
                    "ver-new",  "--owner", "ops-team",        "--email", "owner@shop.example"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
};

TEST_F(InstanceCreateTest, RequestCarriesPlanRegionAndTagsAsTheTablesSay) {
  struct Case {
    Strings flags;
    json request;  // beyond name, version, owner and e-mail
  };
  // The cases cover a lowercase region, case-sensitive plans, the default region and, in the last
  // case, an unknown region that sends none, along with repeated --tags that accumulate.
  const Case cases[] = {
      {{"--plan-type", "sprig", "--region", "us", "--tags", "a,b"},
       {{"tags", {"a", "b", "v2"}}, {"planType", "PLAN_TYPE_SPRIG"}, {"region", "REGION_US"}}},
      // Plans compare case-sensitively; the version tag is added even when present.
      {{"--plan-type", "Sprig", "--region", "EU", "--tags", "v2"},
       {{"tags", {"v2", "v2"}}, {"region", "REGION_EU"}}},
      // Off a terminal the region's default is taken without asking.
      {{"--plan-type", "canopy", "--snapshot-id", "snap-1"},
       {{"tags", {"v2"}},
        {"planType", "PLAN_TYPE_CANOPY"},
        {"region", "REGION_EU"},
        {"snapshotId", "snap-1"}}},
      {{"--plan-type", "bough", "--region", "Mars", "--tags", "x", "--tags", "y"},
       {{"tags", {"x", "y", "v2"}}, {"planType", "PLAN_TYPE_BOUGH"}}},
  };
  for (const Case& c : cases) {
    StartAvailable();
    Result r = Run(Create(c.flags));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kGreen + "Instance creation of shop-b successfully started!" + kReset + "\n");
    json request = {{"instanceName", "shop-b"},
                    {"email", "owner@shop.example"},
                    {"version", "ver-new"},
                    {"owner", "ops-team"}};
    // update adds the case's fields to the base, so the expected request is base plus case, with
    // nothing else.
    request.update(c.request);
    EXPECT_EQ(platform().Requests(kWithAccount), std::vector<json>{request}) << c.flags[1];
    EXPECT_EQ(platform().Requests(kNameCheck),
              (std::vector<json>{json{{"instanceName", "shop-b"}}}));
    // The order is fixed: the name check, then the version search, then the create.
    EXPECT_EQ(platform().Methods(), (Strings{kNameCheck, kVersionSearch, kWithAccount}));
  }
}

// The Create method gets the fixed user record with the e-mail inside it, while
// CreateWithQbdAccount is never called.
TEST_F(InstanceCreateTest, WithoutQbdSendsTheFixedUserRecord) {
  StartAvailable();
  Result r = Run(Create({"--plan-type", "sprig", "--without-qbd"}));
  EXPECT_EQ(r.status, 0) << r.err;
  const json request = {
      {"instanceName", "shop-b"},
      {"version", "ver-new"},
      {"user", {{"userId", "123"}, {"email", "owner@shop.example"}, {"locale", "de-DE"}}},
      {"tags", {"v2"}},
      {"owner", "ops-team"},
      {"region", "REGION_EU"},
      {"planType", "PLAN_TYPE_SPRIG"}};
  EXPECT_EQ(platform().Requests(kWithoutAccount), std::vector<json>{request});
  EXPECT_TRUE(platform().Requests(kWithAccount).empty());
}

// Key order and HTML-safe escapes are fixed. The second run shows that "--output JSON" in capitals
// gives the text line instead.
TEST_F(InstanceCreateTest, JsonOutputIsOneHtmlSafeLineInKeyOrder) {
  StartAvailable();
  Result json_run = Run(Create({"--plan-type", "sprig", "--output", "json"}));
  EXPECT_EQ(json_run.status, 0) << json_run.err;
  EXPECT_EQ(json_run.out, R"({"domain":"shop-b.stellarch.example","instance_id":"inst-new",)"
                          R"("instance_name":"\u003cShop\u003e \u0026 Co"})"
                          "\n");
  Result upper = Run(Create({"--plan-type", "sprig", "--output", "JSON"}));
  EXPECT_EQ(upper.out,
            kGreen + "Instance creation of shop-b successfully started!" + kReset + "\n");
}

// Only the name check is reached, and nothing is printed to standard output.
TEST_F(InstanceCreateTest, TakenNameStopsBeforeTheVersionSearch) {
  Start({{kNameCheck, {{"response", {{"isAvailable", false}}}}}});
  Result r = Run(Create({"--plan-type", "sprig"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: instance name is already taken\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(platform().Methods(), Strings{kNameCheck});
}

TEST_F(InstanceCreateTest, MissingAnswersOffATerminalFailWithoutARequest) {
  struct Case {
    Strings args;
    std::string error;
    Strings methods;
  };
  Strings no_plan = Create({});
  Strings no_email = Create({"--plan-type", "sprig"});
  // Create({"--plan-type", "sprig"}) has 12 entries. end()-4 and end()-2 are indexes 8 and 10, so
  // exactly --email and its value go.
  no_email.erase(no_email.end() - 4, no_email.end() - 2);  // --email and its value
  const Case cases[] = {
      {no_plan, "Error: flag plan-type is required\n", {kNameCheck, kVersionSearch}},
      {no_email,
       "Error: standard input is not a terminal (give the value by its flag; see --help)\n",
       {kNameCheck, kVersionSearch}},
      {{"instance", "create"},
       "Error: standard input is not a terminal (give the value by its flag; see --help)\n",
       {}},
      {Create({"--plan-type", "sprig", "--version-id", "ver-gone"}),
       "Error: version with ID ver-gone not found\n",
       {kNameCheck, kVersionSearch}},
  };
  // The cases fail at different steps: a missing plan or e-mail fails after both the name check
  // and the version search, a bare "create" fails with nothing sent, and an unknown version fails
  // on the search's empty answer.
  for (const Case& c : cases) {
    StartAvailable();
    if (c.error.find("ver-gone") != std::string::npos) {
      // Starting again replaces the platform just started, so Search answers an empty object and
      // "ver-gone" is not found.
      Start({{kNameCheck, {{"response", {{"isAvailable", true}}}}},
             {kVersionSearch, {{"response", json::object()}}}});
    }
    Result r = Run(c.args);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(platform().Methods(), c.methods) << c.error;
  }
}

TEST_F(InstanceCreateTest, DebugRecordsNameTheSteps) {
  StartAvailable();
  Result r = Run(Create({"--plan-type", "bough", "--region", "us", "-v"}));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string records = testing_support::PlainText(r.err);
  // The records show the typed region and plan, not their enum names, and each call is logged by
  // service and method.
  for (const char* record :
       {" DBG creating instance name=shop-b\n",
        " DBG gRPC call completed method=InstanceService.IsNameAvailable duration=",
        " DBG instance create request version=ver-new region=us plan_type=bough "
        "without_qbd=false\n",
        " DBG gRPC call completed method=InstanceService.CreateWithQbdAccount duration="}) {
    EXPECT_NE(records.find(record), std::string::npos) << record << "\n" << records;
  }
}

}  // namespace
}  // namespace orvo::command::instancecmd
