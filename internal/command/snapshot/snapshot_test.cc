// End-to-end tests of `orvo snapshot`: the built binary against the fake platform.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testing/e2e/expected_output.h"
#include "testing/e2e/orvo_test.h"
#include "testing/e2e/scenario_builder.h"

namespace orvo::command::snapshotcmd {
namespace {

using nlohmann::json;
using testing_support::ControlplaneMethod;
using testing_support::OutpostMethod;
using testing_support::PlainBox;
using testing_support::Result;
using testing_support::ScenarioBuilder;
using Strings = std::vector<std::string>;

// These are the full method names as the fake platform records them: lookups go to the control
// plane and changes go to the outpost.
const std::string kInstanceSearch = ControlplaneMethod("InstanceService/Search");
const std::string kSnapshotSearch = ControlplaneMethod("SnapshotService/Search");
const std::string kCreate = OutpostMethod("SnapshotService/Create");
const std::string kDelete = OutpostMethod("SnapshotService/Delete");
const std::string kSetName = OutpostMethod("SnapshotService/SetName");
const std::string kInstanceId = "inst-aaaaaaaaaaaaaaa01";

// This platform finds one instance on outpost op1 and one snapshot s-1 named "before upgrade" on
// outpost op2, and it answers create with a workflow ID and a run ID.
ScenarioBuilder Platform() {
  ScenarioBuilder scenario;
  scenario
      .Answer(kInstanceSearch,
              {{"instances", {{{"instanceId", kInstanceId}, {"outpostId", "op1"}}}}})
      .Answer(kSnapshotSearch,
              {{"snapshots", {{{"id", "s-1"}, {"name", "before upgrade"}, {"outpostId", "op2"}}}}})
      .Answer(kCreate, {{"workflowId", "wf-1"}, {"runId", "run-1"}});
  return scenario;
}

class SnapshotTest : public testing_support::OrvoTest {};

// Each change command must send exactly its expected request body and print its success box. It
// must call two methods in all: the lookup of its target and the change itself.
TEST_F(SnapshotTest, ChangesSendTheirRequestAndPrintTheirBox) {
  struct Case {
    Strings args;
    std::string method;
    json request;
    std::string box;
  };
  // The trailing "x" in the create case is a positional argument, which create accepts because the
  // case expects status 0.
  const Case cases[] = {
      {{"create", "--instance-id", kInstanceId, "--owner", "ops", "--name", "nightly", "x"},
       kCreate,
       {{"instanceId", kInstanceId}, {"owner", "ops"}, {"name", "nightly"}},
       "Snapshot created successfully"},
      {{"delete", "--snapshot-id", "s-1"},
       kDelete,
       {{"id", "s-1"}},
       "Snapshot deleted successfully"},
      {{"set-name", "--snapshot-id", "s-1", "--name", "after upgrade"},
       kSetName,
       {{"id", "s-1"}, {"name", "after upgrade"}},
       "Snapshot name updated successfully"},
  };
  for (const Case& c : cases) {
    // A fresh platform for each case keeps the methods recorded by earlier cases out of the count
    // of two checked below.
    StartPlatform(Platform().Json());
    Strings args = {"snapshot"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = Orvo(args, ClientCredentials());
    EXPECT_EQ(r.status, 0) << c.args[0] << r.err;
    EXPECT_EQ(r.out, PlainBox(c.box)) << c.args[0];
    EXPECT_EQ(platform().Requests(c.method), json::array({c.request})) << c.args[0];
    EXPECT_EQ(platform().Methods().size(), 2u) << c.args[0] << ": one lookup, one change";
  }
}

// An empty search answer makes the snapshot unknown. Both commands must fail with the same
// message, and the only calls recorded are the two searches, so no change reaches an outpost.
TEST_F(SnapshotTest, AnUnknownSnapshotChangesNothing) {
  StartPlatform(ScenarioBuilder().Answer(kSnapshotSearch, json::object()).Json());
  for (const Strings& args :
       {Strings{"snapshot", "delete", "--snapshot-id", "s-9"},
        Strings{"snapshot", "set-name", "--snapshot-id", "s-9", "--name", "n"}}) {
    Result r = Orvo(args, ClientCredentials());
    EXPECT_EQ(r.status, 1) << args[1];
    EXPECT_EQ(r.err, "Error: snapshot with ID s-9 not found\n") << args[1];
  }
  EXPECT_EQ(platform().Methods(), (Strings{kSnapshotSearch, kSnapshotSearch}));
}

// Without --name, create has to ask for it. Standard input here is no terminal, so the prompt
// fails with a hint to use the flag, and no create request is sent.
TEST_F(SnapshotTest, CreateAsksForWhatIsMissingAndOffATerminalCannot) {
  StartPlatform(Platform().Json());
  Result r = Orvo({"snapshot", "create", "--instance-id", kInstanceId, "--owner", "ops"},
                  ClientCredentials());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("standard input is not a terminal (give the value by its flag; see --help)"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(platform().Requests(kCreate).empty());
}

// The command runs in a tmux pane so that a real terminal exists. The prompt shows the current
// name as its default, and pressing Enter alone keeps it, so the request carries the unchanged
// name.
TEST_F(SnapshotTest, SetNameOffersTheCurrentName) {
  StartPlatform(Platform().Json());
  auto pane =
      StartOrvoInPane({"snapshot", "set-name", "--snapshot-id", "s-1"}, ClientCredentials());
  ASSERT_TRUE(pane->tmux().WaitFor("Enter new snapshot name")) << pane->tmux().Capture();
  ASSERT_TRUE(pane->tmux().WaitFor("before upgrade")) << pane->tmux().Capture();
  pane->tmux().SendKeys({"Enter"});
  EXPECT_EQ(pane->Wait(), 0) << pane->tmux().Capture();
  EXPECT_EQ(platform().Requests(kSetName),
            json::array({json{{"id", "s-1"}, {"name", "before upgrade"}}}));
}

// Builds one search answer entry. Sizes travel as strings, and readyAt is set only for ready
// snapshots, which the list shows as "ready" while the others show "pending".
json Snapshot(const std::string& id, int64_t size, bool ready) {
  json snapshot = {{"id", id},
                   {"outpostId", "op1"},
                   {"name", "n-" + id},
                   {"createdAt", "2024-03-05T14:07:09.500Z"},
                   {"instanceId", "inst-" + id},
                   {"versionId", "ver-" + id},
                   {"databaseSize", std::to_string(size)},
                   {"userdataFiles", "12"}};
  if (ready) snapshot["readyAt"] = "2024-03-05T15:00:00Z";
  return snapshot;
}

// The sizes probe the unit boundaries: 1023 stays in bytes, 1536 becomes 1.5KiB, 1048575 rounds to
// 1024KiB instead of switching to MiB, 1048576 is exactly 1MiB, and 5000000 gives 4.768MiB.
TEST_F(SnapshotTest, ListShowsTheNewestWithSizesAndStates) {
  json answer = {
      {"snapshots",
       {Snapshot("a", 0, true), Snapshot("b", 1023, false), Snapshot("c", 1536, true),
        Snapshot("d", 5000000, true), Snapshot("e", 1048575, true), Snapshot("f", 1048576, true)}},
      {"totalCount", "6"}};
  StartPlatform(ScenarioBuilder().Answer(kSnapshotSearch, answer).Json());
  Result r = Orvo({"snapshot", "list"}, ClientCredentials());
  EXPECT_EQ(r.status, 0) << r.err;
  // Newest first as answered; sizes in binary units with four digits at most; two-line sources.
  EXPECT_EQ(
      r.out,
      R"(┌────┬─────────┬──────┬─────────────────┬─────────┬────────┬───────────────┬────────────────┐
│ ID │ OUTPOST │ NAME │ CREATED         │ STATUS  │ SOURCE │ DATABASE SIZE │ USERDATA FILES │
├────┼─────────┼──────┼─────────────────┼─────────┼────────┼───────────────┼────────────────┤
│ a  │ op1     │ n-a  │ Mar  5 14:07:09 │ ready   │ inst-a │ 0B            │             12 │
│    │         │      │                 │         │ ver-a  │               │                │
├────┼─────────┼──────┼─────────────────┼─────────┼────────┼───────────────┼────────────────┤
│ b  │ op1     │ n-b  │ Mar  5 14:07:09 │ pending │ inst-b │ 1023B         │             12 │
│    │         │      │                 │         │ ver-b  │               │                │
├────┼─────────┼──────┼─────────────────┼─────────┼────────┼───────────────┼────────────────┤
│ c  │ op1     │ n-c  │ Mar  5 14:07:09 │ ready   │ inst-c │ 1.5KiB        │             12 │
│    │         │      │                 │         │ ver-c  │               │                │
├────┼─────────┼──────┼─────────────────┼─────────┼────────┼───────────────┼────────────────┤
│ d  │ op1     │ n-d  │ Mar  5 14:07:09 │ ready   │ inst-d │ 4.768MiB      │             12 │
│    │         │      │                 │         │ ver-d  │               │                │
├────┼─────────┼──────┼─────────────────┼─────────┼────────┼───────────────┼────────────────┤
│ e  │ op1     │ n-e  │ Mar  5 14:07:09 │ ready   │ inst-e │ 1024KiB       │             12 │
│    │         │      │                 │         │ ver-e  │               │                │
├────┼─────────┼──────┼─────────────────┼─────────┼────────┼───────────────┼────────────────┤
│ f  │ op1     │ n-f  │ Mar  5 14:07:09 │ ready   │ inst-f │ 1MiB          │             12 │
│    │         │      │                 │         │ ver-f  │               │                │
└────┴─────────┴──────┴─────────────────┴─────────┴────────┴───────────────┴────────────────┘
)");
  // The list asks for the 50 newest snapshots, sorted by creation time in descending order.
  EXPECT_EQ(platform().Requests(kSnapshotSearch),
            json::array({json::parse(R"({"searchRequest": {"size": "50", "sort": [
                {"field": "SNAPSHOT_FIELD_CREATED_AT", "order": "SORT_ORDER_DESC"}]}})")}));

  // With --output json the answer is printed back as it came, so it is compared with the answer
  // the fake gave.
  Result json_out = Orvo({"snapshot", "list", "--output", "json"}, ClientCredentials());
  EXPECT_EQ(json_out.status, 0) << json_out.err;
  answer["snapshots"][0].erase("databaseSize");  // zero fields are left out
  EXPECT_EQ(json::parse(json_out.out), answer);
}

// With no snapshots the table still prints its header, with CREATED and STATUS only as wide as
// their titles, and JSON output is an empty object.
TEST_F(SnapshotTest, ListWithoutSnapshots) {
  StartPlatform("{}");
  Result text = Orvo({"snapshot", "list"}, ClientCredentials());
  EXPECT_EQ(text.out,
            R"(┌────┬─────────┬──────┬─────────┬────────┬────────┬───────────────┬────────────────┐
│ ID │ OUTPOST │ NAME │ CREATED │ STATUS │ SOURCE │ DATABASE SIZE │ USERDATA FILES │
└────┴─────────┴──────┴─────────┴────────┴────────┴───────────────┴────────────────┘
)");
  Result json_out = Orvo({"snapshot", "list", "--output", "json"}, ClientCredentials());
  EXPECT_EQ(json_out.out, "{}\n");
}

}  // namespace
}  // namespace orvo::command::snapshotcmd
