// `instance migrate` end to end: a one-instance rollout, created and started.
#include <gtest/gtest.h>

#include "testing/e2e/instance_fixture.h"

namespace orvo::command::instancecmd {
namespace {

const std::string kCreate = ControlplaneMethod("RolloutService/Create");
const std::string kStart = ControlplaneMethod("RolloutService/Start");
// The output both tests expect up to the start call; the success line is added only when the start
// succeeds.
const std::string kLines =
    "Creating rollout for instance inst-aaaaaaaaaaaaaaaaa01 to version ver-new\n"
    "Starting rollout with ID roll-1\n";
const Strings kArgs = {"instance",  "migrate",          "--instance-id",
                       kInstanceId, "--target-version", "ver-new"};

class InstanceMigrateTest : public InstanceCommandTest {};

TEST_F(InstanceMigrateTest, CreatesAndStartsTheRollout) {
  // Only Create gets a scripted answer; Start has none, and the run still succeeds.
  Start({{kCreate, {{"response", {{"id", "roll-1"}}}}}});
  Result r = Run(kArgs);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kLines + "Migration started successfully.\n");
  // Fields arrive under their proto JSON names, and ver-old is the fixture instance's current
  // version, which becomes the rollout's source.
  EXPECT_EQ(platform().Requests(kCreate),
            (std::vector<json>{json{{"sourceVersion", "ver-old"},
                                    {"targetVersion", "ver-new"},
                                    {"instanceIds", {kInstanceId}}}}));
  // The platform records concurrency as the string "1", the proto JSON form of a 64-bit integer.
  EXPECT_EQ(platform().Requests(kStart),
            (std::vector<json>{json{{"id", "roll-1"}, {"concurrency", "1"}}}));
  // The create comes before the start, and no other action is recorded.
  EXPECT_EQ(Actions(), (Strings{kCreate, kStart}));
}

TEST_F(InstanceMigrateTest, FailedStartComesAfterTheRolloutsLine) {
  // Start fails with ABORTED, so stdout stops after the two progress lines and the exit status is
  // 1.
  Start({{kCreate, {{"response", {{"id", "roll-1"}}}}},
         {kStart, {{"error", {{"code", "ABORTED"}, {"message", "busy"}}}}}});
  Result r = Run(kArgs);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kLines);
  EXPECT_EQ(r.err, "Error: rpc error: code = Aborted desc = busy\n");
}

}  // namespace
}  // namespace orvo::command::instancecmd
