// The instance group command itself.
#include <gtest/gtest.h>

#include "testing/e2e/instance_fixture.h"

namespace orvo::command::instancecmd {
namespace {

TEST(InstanceGroup, AloneShowsItsHelpWithEverySubcommand) {
  // Runs orvo directly without the fixture, since showing help needs no platform.
  Result r = testing_support::RunOrvo({"instance"});
  EXPECT_EQ(r.status, 0) << r.err;
  // rfind from position 0 checks for a prefix: the output must begin with the long text.
  EXPECT_EQ(r.out.rfind("Manage Corvana Cloud instances: create, inspect, configure domains, "
                        "environment variables, and database access.\n",
                        0),
            0u)
      << r.out;
  for (const char* verb : {"create", "info", "delete", "get-id-by-name", "migrate", "reset",
                           "restore", "run-command", "set-env-vars", "set-tags", "connect-domain",
                           "disconnect-domain", "redirect-domain", "mysql-shell", "adminer"}) {
    // Each verb must appear at the start of a two-space-indented line followed by a space, so one
    // verb that is a prefix of another cannot satisfy the check.
    EXPECT_NE(r.out.find("\n  " + std::string(verb) + " "), std::string::npos) << verb;
  }
}

}  // namespace
}  // namespace orvo::command::instancecmd
