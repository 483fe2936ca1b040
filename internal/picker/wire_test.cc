// Lookups, searches and the outpost choice as they reach the fake platform over TLS.
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "internal/picker/kinds.h"
#include "internal/picker/resource.h"
#include "internal/picker/resources.h"
#include "internal/rpc/status_error.h"
#include "sdk/api/controlplane/v202310/outpost.pb.h"
#include "sdk/api/enum_text.h"
#include "testing/e2e/scenario_builder.h"
#include "testing/fakeplatform/harness.h"

namespace orvo::picker {
namespace {

using nlohmann::json;
using testing_support::ControlplaneMethod;
using testing_support::ScenarioBuilder;

// Every kind's Search answers two records; the outposts list answers two outposts.
const std::string kAnswers =
    ScenarioBuilder()
        .Answer(ControlplaneMethod("InstanceService/Search"),
                json::parse(R"({"instances": [{"instanceId": "i1", "name": "one"},
                                              {"instanceId": "i2"}]})"))
        .Answer(ControlplaneMethod("VersionService/Search"),
                json::parse(R"({"versions": [{"id": "v1"}, {"id": "v2"}]})"))
        .Answer(ControlplaneMethod("RolloutService/Search"),
                json::parse(R"({"rollouts": [{"id": "r1"}, {"id": "r2"}]})"))
        .Answer(ControlplaneMethod("SnapshotService/Search"),
                json::parse(R"({"snapshots": [{"id": "s1"}, {"id": "s2"}]})"))
        .Answer(ControlplaneMethod("BackupService/Search"),
                json::parse(R"({"backups": [{"id": "b1"}, {"id": "b2"}]})"))
        .Answer(ControlplaneMethod("DatabaseService/Search"),
                json::parse(R"({"databases": [{"id": "d1"}, {"id": "d2"}]})"))
        .Answer(ControlplaneMethod("CacheService/Search"),
                json::parse(R"({"caches": [{"id": "c1"}, {"id": "c2"}]})"))
        .Answer(ControlplaneMethod("OpensearchService/Search"),
                json::parse(R"({"opensearchDomains": [{"id": "o1"}, {"id": "o2"}]})"))
        .Answer(ControlplaneMethod("OutpostService/List"),
                json::parse(R"({"outposts": [{"id": "eu1"}, {"id": "us1"}],
                                "nextPageToken": "more"})"))
        .Answer(ControlplaneMethod("OutpostService/Get"),
                json::parse(R"({"outpost": {"id": "us1", "awsRegion": "us-east-1"}})"))
        .Json();

// Only the instance search fails, with an UNAVAILABLE status and the message that the failure test
// later looks for in the error text.
const std::string kFailing =
    ScenarioBuilder()
        .Fail(ControlplaneMethod("InstanceService/Search"), "UNAVAILABLE", "down for now")
        .Json();

// Prints a locally built request in the same JSON form as the fake's call log, so a recorded
// request can be compared with SearchRequest's own output.
json RequestJson(const google::protobuf::Message& message) {
  std::string text;
  EXPECT_TRUE(google::protobuf::util::MessageToJsonString(message, &text).ok());
  return json::parse(text);
}

// A lookup (size 1, one term on the identifier, case kept) and a search for a typed text, as
// they reach the wire, and the records they give back.
template <typename Kind>
void CheckKind(const std::string& service, const std::string& first_id) {
  // Labels every failure inside this call with the kind's name, because one test runs these checks
  // for seven kinds.
  SCOPED_TRACE(std::string(Kind::kName));
  // A fresh fake for each kind, so its call log holds only this kind's two calls.
  fakeplatform::Harness fake(kAnswers);
  // The fake answers every Search with the same two records whatever was asked. Lookup returns the
  // first of them, not a record named the-id.
  auto found = Lookup<Kind>(fake.Channel(), "the-id");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->id(), first_id);
  // SearchItems returns the items function; calling it with Text performs exactly one search with
  // the given scope.
  auto items = SearchItems<Kind>(fake.Channel(), "scope")("Text");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].value, first_id);
  // Each item carries its own shared copy of the record, and that data must be present for the
  // picker to hand the record back.
  ASSERT_NE(items[0].data, nullptr);

  auto calls = fake.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]["method"], ControlplaneMethod(service + "/Search"));
  // The lookup as the fake saw it: size 1 and one term with no caseInsensitive key, with the field
  // written as the enum value's text name.
  EXPECT_EQ(calls[0]["request"],
            json::parse(R"({"searchRequest": {"size": "1", "termQuery": [{"value": "the-id",
                "field": ")" +
                        api::EnumText(Kind::kIdField) + R"("}]}})"));
  EXPECT_EQ(calls[1]["method"], ControlplaneMethod(service + "/Search"));
  // The search is compared whole with what SearchRequest builds locally. The size is also checked
  // on its own, so a local change cannot silently move both sides together.
  EXPECT_EQ(calls[1]["request"], RequestJson(SearchRequest<Kind>("Text", "scope")));
  EXPECT_EQ(calls[1]["request"]["searchRequest"]["size"], "100");
}

// Kinds whose records name their identifier `id`.
TEST(Wire, EveryKindLooksUpAndSearches) {
  CheckKind<VersionKind>("VersionService", "v1");
  CheckKind<RolloutKind>("RolloutService", "r1");
  CheckKind<SnapshotKind>("SnapshotService", "s1");
  CheckKind<BackupKind>("BackupService", "b1");
  CheckKind<DatabaseKind>("DatabaseService", "d1");
  CheckKind<CacheKind>("CacheService", "c1");
  CheckKind<OpensearchKind>("OpensearchService", "o1");
}

// One fake records four instance calls in order: a lookup, a name search, a 22-byte identifier
// search, and an empty search.
TEST(Wire, InstanceSearchesByNameOrByIdentifier) {
  fakeplatform::Harness fake(kAnswers);
  auto found = Lookup<InstanceKind>(fake.Channel(), "i1");
  // The fake's first instance carries the name one, and the lookup returns that record.
  EXPECT_EQ(found->name(), "one");
  auto search = SearchItems<InstanceKind>(fake.Channel(), "");
  auto items = search("shop");
  ASSERT_EQ(items.size(), 2u);
  // An item's title comes from the record's name when it has one.
  EXPECT_EQ(items[0].Title(), "one");
  EXPECT_EQ(items[1].Title(), "i2");  // no name: the identifier
  // The returned items are ignored here; only the requests these calls send are checked below.
  search(std::string(22, 'x'));
  // Even empty text makes a call, and its request holds only the size.
  search("");

  auto calls = fake.Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0]["request"], json::parse(R"({"searchRequest": {"size": "1",
      "termQuery": [{"value": "i1", "field": "INSTANCE_FIELD_ID"}]}})"));
  EXPECT_EQ(calls[1]["request"], json::parse(R"({"searchRequest": {"size": "100",
      "matchQuery": [{"value": "shop", "field": "INSTANCE_FIELD_INSTANCE_NAME",
                      "caseInsensitive": true}]}})"));
  EXPECT_EQ(calls[2]["request"], json::parse(R"({"searchRequest": {"size": "100",
      "termQuery": [{"value": "xxxxxxxxxxxxxxxxxxxxxx", "field": "INSTANCE_FIELD_ID",
                     "caseInsensitive": true}]}})"));
  EXPECT_EQ(calls[3]["request"], json::parse(R"({"searchRequest": {"size": "100"}})"));
}

// Runs lookups against a fake with no configured methods, whose replies carry no records. Each
// Lookup then throws a not-found message with the kind's name and the requested identifier.
TEST(Wire, AnEmptyAnswerIsNotFound) {
  fakeplatform::Harness fake(R"({"methods": {}})");
  struct Case {
    std::function<void()> lookup;
    const char* text;
  } cases[] = {
      {[&] { Lookup<InstanceKind>(fake.Channel(), "nope"); }, "instance with ID nope not found"},
      {[&] { Lookup<VersionKind>(fake.Channel(), "v"); }, "version with ID v not found"},
      {[&] { Lookup<RolloutKind>(fake.Channel(), "r"); }, "rollout with ID r not found"},
      {[&] { Lookup<SnapshotKind>(fake.Channel(), "s"); }, "snapshot with ID s not found"},
      {[&] { Lookup<BackupKind>(fake.Channel(), "b"); }, "backup with ID b not found"},
      {[&] { Lookup<DatabaseKind>(fake.Channel(), "d"); }, "database with ID d not found"},
      {[&] { Lookup<CacheKind>(fake.Channel(), "c"); }, "cache with ID c not found"},
      {[&] { Lookup<OpensearchKind>(fake.Channel(), "o"); }, "opensearch with ID o not found"},
  };
  // A lookup that returns instead of throwing records a failure, and the loop still goes on to the
  // next kind.
  for (const Case& c : cases) {
    try {
      c.lookup();
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const Error& error) {
      // The kind names in these messages are lowercase, for example opensearch, as each
      // Kind::kName gives them.
      EXPECT_STREQ(error.what(), c.text);
    }
  }
}

// The same failing method gives two outcomes. Lookup lets the call's StatusError through with the
// server's message, while the picker's items function catches it and yields no items.
TEST(Wire, AFailedLookupGivesTheCallsErrorAndAFailedSearchNothing) {
  fakeplatform::Harness fake(kFailing);
  try {
    Lookup<InstanceKind>(fake.Channel(), "i1");
    ADD_FAILURE() << "no error";
  } catch (const rpc::StatusError& error) {
    EXPECT_NE(std::string(error.what()).find("down for now"), std::string::npos);
  }
  // The items function catches any std::exception from the call and returns an empty list, so the
  // picker shows nothing instead of ending.
  EXPECT_TRUE(SearchItems<InstanceKind>(fake.Channel(), "")("x").empty());
}

// With an identifier, OutpostOn makes only a Get call; the select function fails the test if it is
// ever invoked.
TEST(Wire, OutpostWithAnIdentifierAsksNothing) {
  fakeplatform::Harness fake(kAnswers);
  auto outpost =
      OutpostOn(fake.Channel(), "eu1", [](const std::string&, const auto&) -> std::string {
        ADD_FAILURE() << "asked";
        return "";
      });
  ASSERT_NE(outpost, nullptr);
  // The fake's Get answer is fixed, so the region comes from that answer even though eu1 was
  // requested.
  EXPECT_EQ(outpost->aws_region(), "us-east-1");
  auto calls = fake.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["method"], ControlplaneMethod("OutpostService/Get"));
  // The Get request carries nothing but the given identifier.
  EXPECT_EQ(calls[0]["request"], json::parse(R"({"id": "eu1"})"));
}

// Without an identifier, the first List page is offered and the chosen option is fetched with Get.
// The answer's nextPageToken is not followed, so only two options appear.
TEST(Wire, OutpostWithoutIdentifierOffersTheFirstPage) {
  fakeplatform::Harness fake(kAnswers);
  std::vector<std::string> offered;
  auto outpost = OutpostOn(fake.Channel(), "",
                           [&](const std::string& title, const std::vector<std::string>& options) {
                             EXPECT_EQ(title, "Select an outpost...");
                             offered = options;
                             // Picking the second option, us1, means the Get request must carry
                             // us1.
                             return options.at(1);
                           });
  ASSERT_NE(outpost, nullptr);
  EXPECT_EQ(offered, (std::vector<std::string>{"eu1", "us1"}));
  auto calls = fake.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]["method"], ControlplaneMethod("OutpostService/List"));
  // The List request is empty: no page size or page token is sent.
  EXPECT_EQ(calls[0]["request"], json::object());
  EXPECT_EQ(calls[1]["request"], json::parse(R"({"id": "us1"})"));
}

// With no answers configured, Get returns a reply without an outpost and OutpostOn returns null.
// The empty select function is never called because an identifier is given.
TEST(Wire, OutpostAbsentWhenTheAnswerHasNone) {
  fakeplatform::Harness fake(R"({"methods": {}})");
  EXPECT_EQ(OutpostOn(fake.Channel(), "eu1", {}), nullptr);
}

}  // namespace
}  // namespace orvo::picker
