// `instance set-env-vars` end to end.
#include <gtest/gtest.h>

#include "testing/e2e/instance_fixture.h"

namespace orvo::command::instancecmd {
namespace {

const std::string kSetEnvVars = ControlplaneMethod("InstanceService/SetEnvVars");

class InstanceSetEnvVarsTest : public InstanceCommandTest {};

TEST_F(InstanceSetEnvVarsTest, SendsTheMapOfTheVarFlags) {
  struct Case {
    Strings flags;
    json request;
  };
  // Without --var the request has no envVars field, since proto JSON leaves an empty map out;
  // repeated --var flags merge into one map.
  const Case cases[] = {
      {{}, {{"instanceId", kInstanceId}}},
      {{"--var", "APP_ENV=prod,DEBUG=0", "--var", "URL=https://x.example/?a=b"},
       {{"instanceId", kInstanceId},
        {"envVars", {{"APP_ENV", "prod"}, {"DEBUG", "0"}, {"URL", "https://x.example/?a=b"}}}}},
  };
  for (const Case& c : cases) {
    Start();
    Strings args = {"instance", "set-env-vars", "--instance-id", kInstanceId};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    Result r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kGreen + "Environment variables set successfully" + kReset + "\n");
    // Exactly one request per case, because Start resets the recording before each run.
    EXPECT_EQ(platform().Requests(kSetEnvVars), std::vector<json>{c.request});
  }
}

TEST_F(InstanceSetEnvVarsTest, MalformedPairIsRefusedBeforeAnyCall) {
  Start();
  // A pair without '=' is refused; the test looks for the message fragment anywhere in stderr, not
  // for the whole line.
  Result r = Run({"instance", "set-env-vars", "--instance-id", kInstanceId, "--var", "NOEQUALS"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("NOEQUALS must be formatted as key=value"), std::string::npos) << r.err;
  EXPECT_TRUE(platform().Calls().empty());
}

}  // namespace
}  // namespace orvo::command::instancecmd
