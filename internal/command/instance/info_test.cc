// `instance info` end to end: the outpost's answer as the record table or protobuf JSON.
#include <gtest/gtest.h>

#include "testing/e2e/instance_fixture.h"

namespace orvo::command::instancecmd {
namespace {

// The outpost's wire path for Get.
const std::string kGet = OutpostMethod("InstanceService/Get");

class InstanceInfoTest : public InstanceCommandTest {};

TEST_F(InstanceInfoTest, TableHasThirteenRowsAndEmptyCellsForUnsetTimes) {
  // "salt" is not a table field, so it is there to show that the table leaves it out, while JSON
  // (below) keeps it.
  Start({{kGet,
          {{"response",
            {{"instanceId", kInstanceId},
             {"versionId", "ver-old"},
             {"createdAt", "2024-03-05T14:07:09Z"},
             {"cacheId", "cache-1"},
             {"databaseId", "db-1"},
             {"opensearchId", "os-1"},
             {"publicS3Bucket", "pub"},
             {"privateS3Bucket", "priv"},
             {"shopStatus", "SHOP_STATUS_LIVE"},
             {"isReady", "2024-03-05T15:00:59.5Z"},
             {"tier", "2"},
             {"salt", "only-in-json"}}}}}});
  Result r = Run({"instance", "info", "--instance-id", kInstanceId});
  EXPECT_EQ(r.status, 0) << r.err;
  // Thirteen rows between two borders; the deletion times are unset in the answer, so their cells
  // are blank.
  EXPECT_EQ(r.out,
            "┌─────────────────┬──────────────────────────┐\n"
            "│ Instance ID     │ inst-aaaaaaaaaaaaaaaaa01 │\n"
            "│ Version ID      │ ver-old                  │\n"
            "│ Created at      │ 05 Mar 24 14:07 UTC      │\n"
            "│ Cache ID        │ cache-1                  │\n"
            "│ Database ID     │ db-1                     │\n"
            "│ Opensearch ID   │ os-1                     │\n"
            "│ S3 public       │ pub                      │\n"
            "│ S3 private      │ priv                     │\n"
            "│ Shop status     │ SHOP_STATUS_LIVE         │\n"
            "│ Is ready        │ 05 Mar 24 15:00 UTC      │\n"
            "│ Tier            │ 2                        │\n"
            "│ Deleted at      │                          │\n"
            "│ Hard deleted at │                          │\n"
            "└─────────────────┴──────────────────────────┘\n");
  // The Get carries only the identifier found by the lookup.
  EXPECT_EQ(platform().Requests(kGet), (std::vector<json>{json{{"instanceId", kInstanceId}}}));
  // The lookup is a term query on the identifier; then the record's outpost is asked.
  EXPECT_EQ(platform().Methods(), (Strings{ControlplaneMethod("InstanceService/Search"), kGet}));
}

TEST_F(InstanceInfoTest, EmptyAnswerStillHasEveryRow) {
  // No Get answer is configured, and every row is still expected.
  Start();
  Result r = Run({"instance", "info", "--instance-id", kInstanceId});
  EXPECT_EQ(r.status, 0) << r.err;
  // Fifteen lines: the thirteen rows plus the top and bottom borders.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 15) << r.out;
  // The value column is one character wide, so Tier's 0 is the only non-empty value.
  EXPECT_NE(r.out.find("│ Tier            │ 0 │\n"), std::string::npos) << r.out;
}

TEST_F(InstanceInfoTest, DebugRecordsNameTheInstanceAndItsOutpost) {
  Start();
  Result r = Run({"instance", "info", "--instance-id", kInstanceId, "-v"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string records = testing_support::PlainText(r.err);
  // "eu1" is the outpost of the fixture's search record, so the record shows which outpost was
  // chosen.
  for (const std::string& record :
       {" DBG fetching instance info instance_id=" + kInstanceId + " outpost_id=eu1\n",
        std::string(" DBG gRPC call completed method=InstanceService.Get duration=")}) {
    EXPECT_NE(records.find(record), std::string::npos) << record << "\n" << records;
  }
}

TEST_F(InstanceInfoTest, JsonOutputIsTheWholeAnswer) {
  Start({{kGet, {{"response", {{"instanceId", kInstanceId}, {"salt", "s"}, {"tier", "3"}}}}}});
  Result r = Run({"instance", "info", "--instance-id", kInstanceId, "--output", "json"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The parsed output equals the answer, fields the table drops included.
  EXPECT_EQ(json::parse(r.out), (json{{"instanceId", kInstanceId}, {"salt", "s"}, {"tier", "3"}}));
  // Multi-line form, with one space of indentation per level.
  EXPECT_NE(r.out.find("\n \"salt\": \"s\",\n"), std::string::npos) << "multi-line: " << r.out;
  EXPECT_EQ(r.out.back(), '\n');
}

TEST_F(InstanceInfoTest, FailuresArePassedUp) {
  struct Case {
    json methods;
    std::string error;
  };
  // An empty Search answer fails in the picker before any Get; an outpost error is passed up in
  // its gRPC form.
  const Case cases[] = {
      {{{ControlplaneMethod("InstanceService/Search"), {{"response", json::object()}}}},
       "Error: instance with ID inst-aaaaaaaaaaaaaaaaa01 not found\n"},
      {{{kGet, {{"error", {{"code", "NOT_FOUND"}, {"message", "no such instance"}}}}}},
       "Error: rpc error: code = NotFound desc = no such instance\n"},
  };
  for (const Case& c : cases) {
    Start(c.methods);
    Result r = Run({"instance", "info", "--instance-id", kInstanceId});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.out, "");
  }
  // Without the flag, the picker needs a terminal, and the test's standard input is not one.
  Result no_terminal = Run({"instance", "info"});
  EXPECT_EQ(no_terminal.status, 1);
  EXPECT_EQ(no_terminal.err,
            "Error: standard input is not a terminal (give the value by its flag; see --help)\n");
}

}  // namespace
}  // namespace orvo::command::instancecmd
