// `instance restore` end to end, with and without a version to migrate to.
#include <gtest/gtest.h>

#include "testing/e2e/instance_fixture.h"

namespace orvo::command::instancecmd {
namespace {

const std::string kRestore = ControlplaneMethod("InstanceService/Restore");

class InstanceRestoreTest : public InstanceCommandTest {};

TEST_F(InstanceRestoreTest, SendsTheVersionOnlyWhenGiven) {
  struct Case {
    Strings flags;
    json request;
  };
  // First case: no version flag, so the request carries only instanceId; second case: the version
  // appears as migrateToVersionId.
  const Case cases[] = {
      {{}, {{"instanceId", kInstanceId}}},
      {{"--migrate-to-version-id", "ver-new"},
       {{"instanceId", kInstanceId}, {"migrateToVersionId", "ver-new"}}},
  };
  for (const Case& c : cases) {
    // Started afresh for each case, so Requests holds just that case's single call.
    Start();
    Strings args = {"instance", "restore", "--instance-id", kInstanceId};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    Result r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kGreen + "Restore successful." + kReset + "\n");
    EXPECT_EQ(platform().Requests(kRestore), std::vector<json>{c.request});
  }
}

TEST_F(InstanceRestoreTest, EmptyVersionIsRefusedBeforeAnyDial) {
  Start();
  Result r =
      Run({"instance", "restore", "--instance-id", kInstanceId, "--migrate-to-version-id", ""});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: migrate-to-version-id cannot be empty if specified\n");
  // No call reached the platform at all, which shows the refusal came before the instance lookup
  // too.
  EXPECT_TRUE(platform().Calls().empty());
}

}  // namespace
}  // namespace orvo::command::instancecmd
