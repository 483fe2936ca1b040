// End-to-end tests of `orvo reindex`: the built binary against the fake platform, which plays the
// control plane and every outpost at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "testing/e2e/orvo_test.h"
#include "testing/e2e/scenario_builder.h"

namespace orvo::command::reindexcmd {
namespace {

using nlohmann::json;
using ::testing::UnorderedElementsAreArray;
using testing_support::ControlplaneMethod;
using testing_support::FailureAnswer;
using testing_support::OutpostMethod;
using testing_support::Result;

// The wire path of the outpost listing that every run makes first.
const std::string kList = ControlplaneMethod("OutpostService/List");

std::string ControlplaneReindex(const std::string& service) {
  return ControlplaneMethod(service + "/Reindex");
}
std::string OutpostReindex(const std::string& service) {
  return OutpostMethod(service + "/Reindex");
}

const std::string kCache = OutpostReindex("CacheService");
const std::string kInstance = ControlplaneReindex("InstanceService");
const std::string kMail = ControlplaneReindex("MailService");

// The fake platform's answer to the listing: {"response": {"outposts": [{"id": ...}, ...]}}.
json Outposts(const std::vector<std::string>& ids) {
  json outposts = json::array();
  for (const auto& id : ids) outposts.push_back({{"id", id}});
  return {{"response", {{"outposts", outposts}}}};
}

// An answer that never comes, used by the cancellation tests.
const json kHang = {{"hang", true}};

// Splits on newlines; a trailing newline adds no empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of one domain's task, in the order it printed them.
std::vector<std::string> LinesStartingWith(const std::string& text,
                                           const std::vector<std::string>& prefixes) {
  std::vector<std::string> found;
  for (const std::string& line : Lines(text)) {
    for (const std::string& prefix : prefixes) {
      // rfind at position 0 tests for a prefix, and the break keeps a line only once even when
      // several prefixes match it.
      if (line.rfind(prefix, 0) == 0) {
        found.push_back(line);
        break;
      }
    }
  }
  return found;
}

class ReindexTest : public testing_support::OrvoTest {
 protected:
  ReindexTest() : OrvoTest({"reindex"}) {}
  testing_support::Env Settings() override { return ClientCredentials(); }

  // Starts the platform answering `methods` (wire path to answer); the outposts listed are
  // `outposts`.
  void Start(const std::vector<std::string>& outposts, json methods = json::object()) {
    // An explicit answer for the listing, such as a failure, takes the place of the default
    // outposts.
    if (!methods.contains(kList)) methods[kList] = Outposts(outposts);
    StartPlatform(json{{"methods", methods}}.dump());
  }

  // Counts the recorded calls per wire path, so a method called twice shows a count of 2.
  std::map<std::string, int> CallCounts() {
    std::map<std::string, int> counts;
    for (const std::string& method : platform().Methods()) counts[method]++;
    return counts;
  }
};

struct DomainLines {
  std::string name;
  std::string service;
  std::string label;  // empty for the control plane's domains
};

// Follows the domain table in its order; an empty label marks a control-plane domain.
const std::vector<DomainLines> kDomains = {
    {"instance", "InstanceService", ""},
    {"version", "VersionService", ""},
    {"cache", "CacheService", "- Cache:"},
    {"database", "DatabaseService", "- Database:"},
    {"backup", "BackupService", "- Backup:"},
    {"opensearch", "OpensearchService", "- Opensearch:"},
    {"rollout", "RolloutService", ""},
    {"migration", "MigrationService", ""},
    {"mail", "MailService", ""},
    {"snapshot", "SnapshotService", "- Snapshot:"},
};

TEST_F(ReindexTest, EveryDomainByDefaultOnEveryOutpost) {
  // Runs once with two outposts and once with none; with none, each outpost domain prints only its
  // Indexing line.
  for (const std::vector<std::string>& outposts :
       {std::vector<std::string>{"eu1", "us1"}, std::vector<std::string>{}}) {
    SCOPED_TRACE(outposts.size());
    Start(outposts);
    Result r = Run({});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    std::vector<std::string> expected;
    std::map<std::string, int> calls = {{kList, 1}};
    for (const DomainLines& domain : kDomains) {
      expected.push_back("Indexing: " + domain.name);
      if (domain.label.empty()) {
        expected.push_back(domain.name + " done");
        calls[ControlplaneReindex(domain.service)] = 1;
        continue;
      }
      std::vector<std::string> own = {"Indexing: " + domain.name};
      for (const std::string& id : outposts) {
        for (const std::string& line :
             {domain.label + " " + id, domain.label + " " + id + " done"}) {
          expected.push_back(line);
          own.push_back(line);
        }
      }
      // With no outposts, the outpost Reindex methods are never called, so they get no entry.
      if (!outposts.empty()) calls[OutpostReindex(domain.service)] = outposts.size();
      // One task prints its outposts one after the other.
      EXPECT_EQ(LinesStartingWith(r.out, {"Indexing: " + domain.name + "", domain.label + " "}),
                own);
    }
    EXPECT_THAT(Lines(r.out), UnorderedElementsAreArray(expected)) << r.out;
    EXPECT_EQ(CallCounts(), calls);
    EXPECT_EQ(platform().Methods().front(), kList) << "the outposts are listed before any task";
  }
}

TEST_F(ReindexTest, ChosenDomains) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;
    std::map<std::string, int> calls;
  };
  const Case cases[] = {
      {{"--domain", "mail,mail"},
       {"Indexing: mail", "Indexing: mail", "mail done", "mail done"},
       {{kList, 1}, {kMail, 2}}},
      {{"--domain", "cache", "--domain", "instance"},
       {"Indexing: cache", "- Cache: eu1", "- Cache: eu1 done", "Indexing: instance",
        "instance done"},
       {{kList, 1}, {kCache, 1}, {kInstance, 1}}},
      // An empty list starts nothing, but the outposts are still listed.
      {{"--domain", ""}, {}, {{kList, 1}}},
  };
  for (const Case& c : cases) {
    // Traced by the last argument, which differs between the cases.
    SCOPED_TRACE(c.args.back());
    // A single outpost, eu1, so the cache case prints one pair of lines.
    Start({"eu1"});
    Result r = Run(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(Lines(r.out), UnorderedElementsAreArray(c.lines)) << r.out;
    EXPECT_EQ(CallCounts(), c.calls);
  }
}

TEST_F(ReindexTest, Failures) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    json methods;
    std::string out;
    std::string err;
    std::map<std::string, int> calls;
  };
  const Case cases[] = {
      {"an unknown domain, case-sensitive",
       {"--domain", "Mail"},
       json::object(),
       "Indexing: Mail\n",
       "Error: unknown domain: Mail\n",
       {{kList, 1}}},
      {"listing the outposts fails before any task",
       {"--domain", "mail"},
       {{kList, FailureAnswer("UNAVAILABLE", "down")}},
       "",
       "Error: rpc error: code = Unavailable desc = down\n",
       {{kList, 1}}},
      {"a control-plane call fails unchanged",
       {"--domain", "mail"},
       {{kMail, FailureAnswer("INTERNAL", "index broken")}},
       "Indexing: mail\n",
       "Error: rpc error: code = Internal desc = index broken\n",
       {{kList, 1}, {kMail, 1}}},
      {"the second of three outposts fails: the third gets no call",
       {"--domain", "cache"},
       {{kCache, json::array({json::object(), FailureAnswer("INTERNAL", "boom"), json::object()})}},
       "Indexing: cache\n- Cache: eu1\n- Cache: eu1 done\n- Cache: us1\n",
       "Error: cache reindex us1: rpc error: code = Internal desc = boom\n",
       {{kList, 1}, {kCache, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case lists the same three outposts in this order.
    Start({"eu1", "us1", "ap1"}, c.methods);
    Result r = Run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(CallCounts(), c.calls);
  }
}

// A call that never answers ends when another task fails; the command does not wait for it.
TEST_F(ReindexTest, TheFirstFailureCancelsCallsInFlight) {
  struct Case {
    std::string name;
    json methods;
    std::string err;
  };
  const Case cases[] = {
      {"an outpost fails while the control plane hangs",
       {{kInstance, kHang}, {kCache, FailureAnswer("INTERNAL", "boom")}},
       "Error: cache reindex eu1: rpc error: code = Internal desc = boom\n"},
      {"the control plane fails while an outpost hangs",
       {{kCache, kHang}, {kInstance, FailureAnswer("INTERNAL", "boom")}},
       "Error: rpc error: code = Internal desc = boom\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start({"eu1", "us1"}, c.methods);
    Result r = Run({"--domain", "instance,cache"});
    EXPECT_EQ(r.status, 1) << "124 would mean it waited for the hanging call";
    EXPECT_EQ(r.err, c.err);
    // No task finishes: the hanging call is cancelled, and the outpost loop never moves on to us1.
    EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("done"))) << r.out;
    EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("us1"))) << r.out;
  }
}

TEST_F(ReindexTest, Help) {
  Result r = Orvo({"reindex", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out,
              ::testing::StartsWith("Reindex search indices for specified domains across all "
                                    "outposts. This can be used to refresh search results "
                                    "after data changes.\n"));
  EXPECT_THAT(r.out, ::testing::HasSubstr("--domain strings"));
  // The default shows the domains in table order, starting with the first three.
  EXPECT_THAT(r.out, ::testing::HasSubstr("Domains to reindex (default [instance,version,cache,"));
}

}  // namespace
}  // namespace orvo::command::reindexcmd
