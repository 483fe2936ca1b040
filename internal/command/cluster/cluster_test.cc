// The cluster commands of the three families, run as a user runs them against the fake platform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/e2e/orvo_test.h"
#include "testing/e2e/scenario_builder.h"

namespace orvo::command::clustercmd {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using testing_support::PlainText;
using testing_support::Result;
using testing_support::ScenarioBuilder;

// What a family's calls look like on the wire.
struct Family {
  // The group the user types first, such as "cache".
  std::string group;
  std::string service;       // outpost service name
  std::string search;        // control-plane search service name
  std::string records;       // the search answer's record list
  std::string record;        // the outpost Get answer's record field
  bool get_before_capacity;  // the outpost is asked before the capacity is read
};

// Cache alone reads the capacity before asking its outpost. This order also matches `notices` in
// the refresh test.
const Family kFamilies[] = {
    {"database", "DatabaseService", "DatabaseService", "databases", "database", true},
    {"cache", "CacheService", "CacheService", "caches", "cache", false},
    {"opensearch", "OpensearchService", "OpensearchService", "opensearchDomains", "opensearch",
     true},
};

// The outpost method for "service/verb", such as "CacheService/Get".
std::string OutpostMethod(const Family& f, const std::string& verb) {
  return testing_support::OutpostMethod(f.service + "/" + verb);
}
std::string SearchMethod(const Family& f) {
  return testing_support::ControlplaneMethod(f.search + "/Search");
}
const std::string kOutpostGet = testing_support::ControlplaneMethod("OutpostService/Get");

class ClusterCommandTest : public testing_support::OrvoTest {
 protected:
  // The search finds cluster "c-1" on outpost "eu1" with capacity 7; the outpost answers Get
  // with `cluster` (JSON of its record).
  void Start(const Family& f, const std::string& cluster) {
    // For the cache family, the search answers {"caches": [the c-1 record]} and Get answers
    // {"cache": <cluster>}. The capacity is given as a string, "7".
    StartPlatform(R"({"methods": {")" + SearchMethod(f) + R"(": {"response": {")" + f.records +
                  R"(": [{"id": "c-1", "outpostId": "eu1", "capacity": "7"}]}}, ")" +
                  OutpostMethod(f, "Get") + R"(": {"response": {")" + f.record + R"(": )" +
                  cluster + "}}}}");
  }

  // The request bodies of every call to that verb, in the order they were made.
  std::vector<json> OutpostCalls(const std::string& verb, const Family& f) {
    std::vector<json> out;
    for (const json& call : platform().Calls()) {
      if (call["method"] == OutpostMethod(f, verb)) out.push_back(call["request"]);
    }
    return out;
  }
};

// A cluster with no maintenance field, or with the zero time, is enabled; one with a set time is
// disabled. Each run makes exactly three calls, and the toggle's request carries only the id.
TEST_F(ClusterCommandTest, MaintenanceTogglesByTheOutpostsMaintenanceTime) {
  struct Case {
    std::string cluster;
    std::string call;
    std::string notice;
  };
  const Case cases[] = {
      {R"({"id": "c-1"})", "EnableMaintenance", "Maintenance mode enabled"},
      {R"({"id": "c-1", "maintenance": "0001-01-01T00:00:00Z"})", "EnableMaintenance",
       "Maintenance mode enabled"},
      {R"({"id": "c-1", "maintenance": "2024-03-05T14:07:00Z"})", "DisableMaintenance",
       "Maintenance mode disabled"},
  };
  for (const Family& f : kFamilies) {
    for (const Case& c : cases) {
      SCOPED_TRACE(f.group + " " + c.cluster);
      Start(f, c.cluster);
      Result r = Orvo({f.group, "maintenance", "--id", "c-1"}, ClientCredentials());
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_THAT(PlainText(r.out), HasSubstr(c.notice));
      EXPECT_EQ(platform().Methods(),
                (std::vector<std::string>{SearchMethod(f), OutpostMethod(f, "Get"),
                                          OutpostMethod(f, c.call)}));
      EXPECT_EQ(OutpostCalls(c.call, f), std::vector<json>{json::parse(R"({"id": "c-1"})")});
    }
  }
}

TEST_F(ClusterCommandTest, SetCapacityParsesTheTextStrictlyAndShowsItAsEntered) {
  for (const Family& f : kFamilies) {
    SCOPED_TRACE(f.group);
    Start(f, R"({"id": "c-out", "capacity": "3"})");
    Result r =
        Orvo({f.group, "set-capacity", "--id", "c-1", "--capacity", "+12"}, ClientCredentials());
    ASSERT_EQ(r.status, 0) << r.err;
    // The cache family addresses the picked cluster, the others the one their outpost named.
    const std::string id = f.get_before_capacity ? "c-out" : "c-1";
    // "+12" reaches the platform as "12" but is shown back as the user typed it.
    EXPECT_EQ(OutpostCalls("SetCapacity", f),
              std::vector<json>{json::parse(R"({"id": ")" + id + R"(", "capacity": "12"})")});
    EXPECT_THAT(PlainText(r.out), HasSubstr(f.group == "cache" ? "Capacity set to +12"
                                                               : "Capacity for c-1 set to +12"));

    // A negative capacity is accepted and passed through unchanged.
    r = Orvo({f.group, "set-capacity", "--id", "c-1", "--capacity", "-1"}, ClientCredentials());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(OutpostCalls("SetCapacity", f).back()["capacity"], "-1");

    // A fraction, a leading space, a word and a value too large for 64 bits are each refused with
    // a parsing error that names the text. The SetCapacity count stays at the two successful runs.
    for (const char* bad : {"12.5", " 12", "twelve", "99999999999999999999"}) {
      Result failed =
          Orvo({f.group, "set-capacity", "--id", "c-1", "--capacity", bad}, ClientCredentials());
      EXPECT_EQ(failed.status, 1) << bad;
      EXPECT_THAT(failed.err, HasSubstr(std::string("Error: parsing \"") + bad + "\": "));
      EXPECT_EQ(OutpostCalls("SetCapacity", f).size(), 2u) << bad;
    }
    // The cache family refuses before it asks its outpost anything.
    EXPECT_EQ(OutpostCalls("Get", f).size(), f.get_before_capacity ? 6u : 0u);
  }
}

TEST_F(ClusterCommandTest, RefreshNamesTheOutpostOfTheSetting) {
  const std::string notices[] = {"Database refresh successful", "Cache refresh initiated",
                                 "Opensearch refresh successful"};
  // `i` pairs each family with its notice.
  for (int i = 0; i < 3; ++i) {
    const Family& f = kFamilies[i];
    SCOPED_TRACE(f.group);
    // Only the control plane's outpost Get is configured: refresh looks up no cluster.
    StartPlatform(ScenarioBuilder().Answer(kOutpostGet, {{"outpost", {{"id", "eu1"}}}}).Json());
    Result r = Orvo({f.group, "refresh", "--outpost", "eu1"}, ClientCredentials());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(PlainText(r.out), HasSubstr(notices[i]));
    // The outpost is looked up first, then the family's Refresh is called, and nothing else.
    EXPECT_EQ(platform().Methods(),
              (std::vector<std::string>{kOutpostGet, OutpostMethod(f, "Refresh")}));
  }
}

TEST_F(ClusterCommandTest, RefreshPassesTheControlPlanesErrorUp) {
  // The platform's own message has to reach stderr unchanged.
  StartPlatform(ScenarioBuilder().Fail(kOutpostGet, "NOT_FOUND", "no outpost nope").Json());
  Result r = Orvo({"database", "refresh", "--outpost", "nope"}, ClientCredentials());
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("no outpost nope"));
}

TEST_F(ClusterCommandTest, AnUnknownClusterIsNamedAndNothingElseIsCalled) {
  // With no methods configured, nothing is found. The command stops after its first call and names
  // the missing id.
  StartPlatform(R"({"methods": {}})");
  Result r = Orvo({"cache", "maintenance", "--id", "gone"}, ClientCredentials());
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Error: cache with ID gone not found"));
  EXPECT_EQ(platform().Methods().size(), 1u);
}

TEST_F(ClusterCommandTest, SetTagsNeedsATerminalToAsk) {
  // The database cluster has tags, but the test gives no terminal to ask on, so the command fails
  // before any SetTags call.
  Start(kFamilies[0], R"({"id": "c-1", "tags": ["ci"]})");
  Result r = Orvo({"database", "set-tags", "--id", "c-1"}, ClientCredentials());
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Error: "));
  EXPECT_TRUE(OutpostCalls("SetTags", kFamilies[0]).empty());
}

TEST_F(ClusterCommandTest, TunnelChecksItsIdentifierAndOutpostBeforePrinting) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Cache names its cluster with --cache-id and has no --id. Opensearch tunnel has no --readonly.
  // A missing outpost is reported as outpostID in every family.
  const Case cases[] = {
      {{"database", "tunnel", "--outpost", "eu1"}, "Error: id is required\n"},
      {{"cache", "tunnel", "--outpost", "eu1", "--id", "c-1"}, "Error: unknown flag: --id\n"},
      {{"cache", "tunnel", "--outpost", "eu1"}, "Error: cache-id is required\n"},
      {{"opensearch", "tunnel", "--outpost", "eu1"}, "Error: id is required\n"},
      {{"database", "tunnel", "--id", "d-1"}, "Error: outpostID is required\n"},
      {{"cache", "tunnel", "--cache-id", "c-1"}, "Error: outpostID is required\n"},
      {{"opensearch", "tunnel", "--id", "o-1"}, "Error: outpostID is required\n"},
      {{"opensearch", "tunnel", "--outpost", "eu1", "--id", "o-1", "--readonly"},
       "Error: unknown flag: --readonly\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[2]);
    // No credentials are passed, and stdout must stay empty: the checks fail before anything is
    // printed.
    Result r = Orvo(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, HasSubstr(c.error));
  }
}

TEST_F(ClusterCommandTest, GroupsAloneShowTheirHelp) {
  for (const Family& f : kFamilies) {
    // A group with no subcommand exits 0, and its help lists set-capacity.
    Result r = Orvo({f.group});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("set-capacity"));
  }
}

}  // namespace
}  // namespace orvo::command::clustercmd
