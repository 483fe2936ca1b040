// Pulls by the fixture's daemon from a test's local registry, as the engine client sees them on
// the pull stream.
#include "testing/docker/registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/docker/docker.h"

namespace orvo::testing_support::docker {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// The engine's pull call (POST /images/create) with curl: the HTTP status on the last line.
Result EnginePull(const std::string& repository, const std::string& tag) {
  const std::string socket = DockerHost().substr(std::string("unix://").size());
  // -N prints the pull stream unbuffered, and -w appends a newline and the HTTP status, so tests
  // can match the status with EndsWith("\n200").
  return RunProgram({"curl", "-s", "-N", "-w", "\n%{http_code}", "--unix-socket", socket, "-X",
                     "POST",
                     "http://docker/images/create?fromImage=" + repository + "&tag=" + tag});
}

TEST(LocalRegistry, APushedImageIsPulledLayerByLayer) {
  LocalRegistry registry;
  const std::string reference = registry.Push("standin/mysql", "lts");
  // Push removed its copy from the daemon, so the pull below must download the layer.
  ASSERT_FALSE(HasImage(reference));
  const Result pull = EnginePull(registry.address() + "/standin/mysql", "lts");
  // "Downloading" events with a "total" show per-layer progress. Status 200 without any "error"
  // key means the stream ended well.
  EXPECT_THAT(pull.out, AllOf(HasSubstr("\"status\":\"Downloading\""), HasSubstr("\"total\":"),
                              HasSubstr("Downloaded newer image"), Not(HasSubstr("\"error\"")),
                              ::testing::EndsWith("\n200")));
  ASSERT_TRUE(HasImage(reference));
  const Result run = Docker({"run", "--rm", "--entrypoint", "mysql", reference, "-u", "me"});
  EXPECT_THAT(run.out, HasSubstr("program: mysql\narg: -u\narg: me\n"));
}

TEST(LocalRegistry, AWebImageKeepsItsEntryPoint) {
  LocalRegistry registry;
  const std::string reference = registry.Push("standin/web", "latest", Standin::kWeb);
  DockerOrThrow({"pull", reference});
  EXPECT_EQ(
      DockerOrThrow({"image", "inspect", "--format", "{{json .Config.Entrypoint}}", reference}),
      "[\"/bin/webanswer\"]\n");
}

TEST(LocalRegistry, AMissingTagIsRefusedBeforeTheStream) {
  LocalRegistry registry;
  registry.Push("standin/redis", "7.4.1");
  // The tag's manifest does not exist, so the engine answers 404 with "manifest unknown" before
  // any stream starts.
  const Result pull = EnginePull(registry.address() + "/standin/redis", "no-such-tag");
  EXPECT_THAT(pull.out, AllOf(HasSubstr("manifest unknown"), ::testing::EndsWith("\n404")));
}

TEST(LocalRegistry, DroppedLayersFailInsideThePullStream) {
  LocalRegistry registry;
  const std::string reference = registry.Push("standin/redis", "7.4.1");
  registry.DropLayers();
  // The manifest is still there, so the engine answers 200 and starts the stream. The missing blob
  // then shows up as an error event inside the body.
  const Result pull = EnginePull(registry.address() + "/standin/redis", "7.4.1");
  EXPECT_THAT(pull.out, AllOf(HasSubstr("\"error\":\"unknown blob\""), HasSubstr("\"errorDetail\""),
                              ::testing::EndsWith("\n200")));
  // The failed pull leaves no image behind.
  EXPECT_FALSE(HasImage(reference));
}

TEST(LocalRegistry, AStoppedRegistryCannotBePulledFrom) {
  LocalRegistry registry;
  const std::string reference = registry.Push("standin/mysql", "lts");
  registry.Stop();
  // The docker CLI is used here, not curl, because the failure shows in its exit status and its
  // standard error.
  const Result pull = Docker({"pull", reference});
  EXPECT_NE(pull.status, 0);
  EXPECT_THAT(pull.err, HasSubstr("connection refused"));
}

}  // namespace
}  // namespace orvo::testing_support::docker
