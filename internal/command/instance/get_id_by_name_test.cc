// `instance get-id-by-name` end to end.
#include <gtest/gtest.h>

#include "testing/e2e/instance_fixture.h"

namespace orvo::command::instancecmd {
namespace {

// The control plane's wire path, used to configure the fake answer and to filter the recorded
// requests.
const std::string kGetIdByName = ControlplaneMethod("InstanceService/GetIdByName");

class InstanceGetIdByNameTest : public InstanceCommandTest {};

TEST_F(InstanceGetIdByNameTest, PrintsTheIdentifierAlone) {
  Start({{kGetIdByName, {{"response", {{"instanceId", kInstanceId}}}}}});
  Result r = Run({"instance", "get-id-by-name", "--instance-name", "shop-a"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kInstanceId + "\n");
  // The request carries the name exactly as given.
  EXPECT_EQ(platform().Requests(kGetIdByName),
            (std::vector<json>{json{{"instanceName", "shop-a"}}}));
}

TEST_F(InstanceGetIdByNameTest, NoNameFailsWithoutContactingThePlatform) {
  Start();
  // The absent flag and the flag set to "" must give the same error.
  for (const Strings& args : {Strings{"instance", "get-id-by-name"},
                              Strings{"instance", "get-id-by-name", "--instance-name", ""}}) {
    Result r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: instance name is required\n");
  }
  // No call of any kind reached the platform, not even a picker lookup, across both runs.
  EXPECT_TRUE(platform().Calls().empty());
}

}  // namespace
}  // namespace orvo::command::instancecmd
