// End-to-end tests of `orvo version list` and `orvo version info`: the searches on the wire, the
// table in UTC and the JSON forms.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/e2e/orvo_test.h"
#include "testing/e2e/scenario_builder.h"

namespace orvo::command::versioncmd {
namespace {

using nlohmann::json;
using testing_support::Env;
using testing_support::Result;
using Strings = std::vector<std::string>;

// This is the key under which the fake platform both answers and records the version searches.
const std::string kSearch = testing_support::ControlplaneMethod("VersionService/Search");

// v-new is stamped at +02:00, so the table must show it as 12:07 UTC. v-old has no tags or
// variables, and its archivedAt makes it ARCHIVED. totalCount is a JSON string, the form a 64-bit
// integer takes here.
const json kVersions = json::parse(R"({"versions": [
    {"id": "v-new", "createdAt": "2024-03-05T14:07:09+02:00", "owner": "team-a",
     "tags": ["x", "y"], "envVars": {"A": "1", "B": "2"}},
    {"id": "v-old", "createdAt": "2023-12-31T23:59:00Z", "owner": "team-b",
     "archivedAt": "2024-01-02T00:00:00Z"}],
    "totalCount": "2"})");

class VersionListTest : public testing_support::OrvoTest {
 protected:
  VersionListTest() : OrvoTest({"version"}) {}
  Env Settings() override { return ClientCredentials(); }

  // Every test calls this before Run, so the fake platform answers the search with `response`
  // whatever was asked.
  void Answer(const json& response) {
    StartPlatform(json{{"methods", {{kSearch, {{"response", response}}}}}}.dump());
  }
};

TEST_F(VersionListTest, PrintsOneRowPerVersionNewestFirstInUtc) {
  Answer(kVersions);
  Result r = Run({"list"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The order is the one the platform returned. The header titles are uppercase even though
  // NewListCommand passes them in mixed case.
  EXPECT_EQ(r.out,
            "┌───────┬──────────┬─────────────────────┬────────┬──────┬─────────────┐\n"
            "│ ID    │ STATUS   │ CREATED             │ OWNER  │ TAGS │ ENVIRONMENT │\n"
            "├───────┼──────────┼─────────────────────┼────────┼──────┼─────────────┤\n"
            "│ v-new │ ACTIVE   │ 05 Mar 24 12:07 UTC │ team-a │ x, y │ 2 vars      │\n"
            "│ v-old │ ARCHIVED │ 31 Dec 23 23:59 UTC │ team-b │      │ 0 vars      │\n"
            "└───────┴──────────┴─────────────────────┴────────┴──────┴─────────────┘\n");
  // The value of variable A is "1". Its absence shows that only the count of variables reaches the
  // table.
  EXPECT_EQ(r.out.find("\"1\""), std::string::npos) << "variables never show";
}

TEST_F(VersionListTest, FiltersGoOutAsSearchClauses) {
  Answer(json::object());
  const json sort =
      json::parse(R"([{"field": "VERSION_FIELD_CREATED_AT", "order": "SORT_ORDER_DESC"}])");
  const json archived_at = json::parse(R"([{"field": "VERSION_FIELD_ARCHIVED_AT"}])");
  struct Case {
    Strings flags;
    json search;
  };
  // The default case sends notExists. "ANY", "yes" and "No" drop the archived clause because the
  // match is exact. A count of 0 drops size altogether, and -2 is sent unchanged.
  const Case cases[] = {
      {{}, {{"size", "10"}, {"sort", sort}, {"notExists", archived_at}}},
      {{"--archived", "only"}, {{"size", "10"}, {"sort", sort}, {"exists", archived_at}}},
      {{"--archived", "any"}, {{"size", "10"}, {"sort", sort}}},
      {{"--archived", "ANY"}, {{"size", "10"}, {"sort", sort}}},
      {{"--archived", "yes"}, {{"size", "10"}, {"sort", sort}}},
      {{"--archived", "No"}, {{"size", "10"}, {"sort", sort}}},
      {{"-n", "3", "--owner", "team-a"},
       {{"size", "3"},
        {"sort", sort},
        {"termQuery", {{{"value", "team-a"}, {"field", "VERSION_FIELD_OWNER"}}}},
        {"notExists", archived_at}}},
      {{"--count", "0", "--archived", "any"}, {{"sort", sort}}},
      {{"--count", "-2", "--archived", "any"}, {{"size", "-2"}, {"sort", sort}}},
  };
  for (const Case& c : cases) {
    Strings args = {"list"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    Result r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // Each Run adds one recorded request, so the last one belongs to the current case.
    EXPECT_EQ(platform().Requests(kSearch).back(), json({{"searchRequest", c.search}}))
        << ::testing::PrintToString(c.flags);
  }
}

TEST_F(VersionListTest, EmptyAnswerPrintsTheHeaderOrTheJson) {
  Answer(json::object());
  Result text = Run({"list"});
  EXPECT_EQ(text.status, 0) << text.err;
  // With no versions, the table keeps only its header and borders, with no separator row.
  EXPECT_EQ(text.out,
            "┌────┬────────┬─────────┬───────┬──────┬─────────────┐\n"
            "│ ID │ STATUS │ CREATED │ OWNER │ TAGS │ ENVIRONMENT │\n"
            "└────┴────────┴─────────┴───────┴──────┴─────────────┘\n");
  // An empty response becomes "{}" in JSON.
  Result j = Run({"list", "--output", "json"});
  EXPECT_EQ(j.status, 0) << j.err;
  EXPECT_EQ(j.out, "{}\n");
}

TEST_F(VersionListTest, JsonOutputIsTheWholeAnswer) {
  Answer(kVersions);
  // The -v flag turns on the debug records on standard error that the assertions below search.
  Result r = Run({"list", "--output", "json", "-v"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json::parse(r.out)["versions"][0]["id"], "v-new");
  EXPECT_EQ(json::parse(r.out)["totalCount"], "2");
  EXPECT_THAT(r.out, ::testing::StartsWith("{\n \"versions\": [\n"));
  std::string records = testing_support::PlainText(r.err);
  EXPECT_THAT(records,
              ::testing::HasSubstr(" DBG searching versions count=10 archived=no owner=\"\""));
  EXPECT_THAT(records,
              ::testing::HasSubstr(" DBG gRPC call completed method=VersionService.Search "));
  EXPECT_THAT(records, ::testing::HasSubstr(" result_count=2"));
}

TEST_F(VersionListTest, InfoPrintsTheSearchedRecordAsJson) {
  Answer(kVersions);
  // `info` prints JSON for both output forms. Its createdAt is normalised to UTC, so
  // 14:07:09+02:00 becomes 12:07:09Z.
  for (const char* output : {"text", "json"}) {
    Result r = Run({"info", "--id", "v-new", "--output", output});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out),
              json::parse(R"({"id": "v-new", "createdAt": "2024-03-05T12:07:09Z",
        "owner": "team-a", "tags": ["x", "y"], "envVars": {"A": "1", "B": "2"}})"));
    EXPECT_THAT(r.out, ::testing::StartsWith("{\n \"id\": \"v-new\",\n"));
  }
  // `info` searches with size 1 and an ID term only, without the sort or archived clause that
  // `list` adds.
  EXPECT_EQ(platform().Requests(kSearch).back(), json::parse(R"({"searchRequest": {"size": "1",
      "termQuery": [{"value": "v-new", "field": "VERSION_FIELD_ID"}]}})"));
}

TEST_F(VersionListTest, InfoOfAnUnknownVersionOrWithoutTerminal) {
  Answer(json::object());
  // An empty answer ends with status 1 and a "not found" error naming the ID.
  Result unknown = Run({"info", "--id", "v-9"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "Error: version with ID v-9 not found\n");
  // Without an identifier the picker would ask; off a terminal it fails at once.
  Result picker = Run({"info"});
  EXPECT_EQ(picker.status, 1);
  EXPECT_EQ(picker.out, "");
  EXPECT_THAT(picker.err, ::testing::HasSubstr("not a terminal"));
}

}  // namespace
}  // namespace orvo::command::versioncmd
