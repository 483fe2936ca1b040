// The fixture's start script when the daemon cannot start: a failure with the daemon's own
// words, never a silent pass, and nothing left running.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "testing/process/files.h"
#include "testing/process/run.h"

namespace orvo::testing_support {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

TEST(DockerdScript, ADaemonThatCannotStartFailsTheFixtureWithItsLog) {
  ScratchDir dir;
  WriteFile(dir / "bin" / "dockerd",
            "#!/bin/sh\necho 'failed to start daemon: no storage driver' >&2\nexit 1\n");
  chmod((dir / "bin" / "dockerd").c_str(), 0755);
  const Result run =
      RunProgram({"bash", std::string(ORVO_DOCKER_SCRIPTS_DIR) + "/dockerd.sh", "start",
                  (dir / "state").string(), "web:test"},
                 {.env = {{"PATH", (dir / "bin").string() + ":/usr/sbin:/usr/bin:/sbin:/bin"}}});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, AllOf(HasSubstr("orvo_dockerd: dockerd did not start"),
                             HasSubstr("failed to start daemon: no storage driver")));
  EXPECT_FALSE(std::filesystem::exists(dir / "state" / "env"));
  EXPECT_FALSE(std::filesystem::exists(dir / "state" / "run_dir"));
}

}  // namespace
}  // namespace orvo::testing_support
