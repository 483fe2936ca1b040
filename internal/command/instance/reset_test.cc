// `instance reset` end to end: one call to the instance's outpost, no question.
#include <gtest/gtest.h>

#include "testing/e2e/instance_fixture.h"

namespace orvo::command::instancecmd {
namespace {

class InstanceResetTest : public InstanceCommandTest {};

TEST_F(InstanceResetTest, AsksTheOutpostToReset) {
  const std::string reset = OutpostMethod("InstanceService/Reset");
  Start();
  Result r = Run({"instance", "reset", "--instance-id", kInstanceId});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kGreen + "Reset started successful." + kReset + "\n");
  EXPECT_EQ(platform().Requests(reset), (std::vector<json>{json{{"instanceId", kInstanceId}}}));
  EXPECT_EQ(Actions(), Strings{reset});
}

}  // namespace
}  // namespace orvo::command::instancecmd
