// `instance set-tags` off a terminal; the selection itself is tested in tmux.
#include <gtest/gtest.h>

#include "testing/e2e/instance_fixture.h"

namespace orvo::command::instancecmd {
namespace {

class InstanceSetTagsTest : public InstanceCommandTest {};

// The selection is always shown, so without a terminal there is nothing to send.
TEST_F(InstanceSetTagsTest, OffATerminalFailsWithoutSending) {
  Start();
  Result r = Run({"instance", "set-tags", "--instance-id", kInstanceId, "--tags", "ci"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "Error: standard input is not a terminal (give the value by its flag; see --help)\n");
  EXPECT_TRUE(Actions().empty());
}

}  // namespace
}  // namespace orvo::command::instancecmd
