// `instance delete` end to end: its flags on the wire and the metadata question.
#include <gtest/gtest.h>

#include "testing/e2e/instance_fixture.h"

namespace orvo::command::instancecmd {
namespace {

// The control plane's wire path for Delete, used below to pick out the Delete requests the fake
// platform recorded.
const std::string kDelete = ControlplaneMethod("InstanceService/Delete");
// The exact success line on standard output, colour codes included, so the comparison also checks
// the colouring.
const std::string kDeleted = kGreen + "Deletion successful." + kReset + "\n";

class InstanceDeleteTest : public InstanceCommandTest {};

TEST_F(InstanceDeleteTest, FlagsReachTheRequestAndOnlyMetadataRemovalAsks) {
  struct Case {
    Strings flags;
    std::string out;
    std::vector<json> requests;
  };
  // Flags left unset do not show up on the wire, so a run without flags sends only the identifier.
  const json plain = {{"instanceId", kInstanceId}};
  const Case cases[] = {
      {{}, kDeleted, {plain}},
      {{"--immediately", "--skip-final-backup", "--skip-qbd-notification", "--s3-delete-sync"},
       kDeleted,
       {{{"instanceId", kInstanceId},
         {"immediately", true},
         {"skipFinalBackup", true},
         {"skipQbdNotification", true},
         {"s3DeleteObjectsSync", true}}}},
      {{"--remove-metadata", "--force"},
       kDeleted,
       {{{"instanceId", kInstanceId}, {"removeMetadata", true}}}},
      // Off a terminal the question counts as no: nothing is sent, and that is no failure.
      {{"--remove-metadata"},
       kYellow + "Aborting deletion due to user confirmation." + kReset + "\n",
       {}},
  };
  for (const Case& c : cases) {
    // Restarted in each case, so the requests compared below are only those of this case.
    Start();
    Strings args = {"instance", "delete", "--instance-id", kInstanceId};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    Result r = Run(args);
    // Even the declined metadata question ends with status 0.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    // The empty list of the last case shows that no Delete request is sent when the question is
    // declined.
    EXPECT_EQ(platform().Requests(kDelete), c.requests);
  }
}

TEST_F(InstanceDeleteTest, RefusalIsTheCommandsError) {
  Start({{kDelete, {{"error", {{"code", "FAILED_PRECONDITION"}, {"message", "protected"}}}}}});
  Result r = Run({"instance", "delete", "--instance-id", kInstanceId});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: rpc error: code = FailedPrecondition desc = protected\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace orvo::command::instancecmd
