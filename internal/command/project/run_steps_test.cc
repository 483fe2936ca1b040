// Choosing the service to run, its main package and the compose file.
#include "internal/command/project/run_steps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/error.h"
#include "testing/matchers/error_text.h"
#include "testing/process/files.h"

namespace orvo::command::projectcmd {
namespace {

namespace fs = std::filesystem;
using ::orvo::testing_support::ThrowsErrorText;

// The config holds one Lambda service and two ECS services, so only api and worker are candidates.
TEST(SelectEcsService, ByFlagAloneOrChosen) {
  DeployConfig config = ParseProjectFile(R"(
services:
  - {name: fn, lambda: {function_name: f}}
  - {name: api, ecs: {container: api}}
  - {name: worker, ecs: {container: worker}}
)");
  std::vector<std::string> offered;
  auto choose = [&](const std::string& title, const std::vector<std::string>& names) {
    EXPECT_EQ(title, "Select service to run");
    offered = names;
    return std::string("worker");
  };
  // A matching flag returns at once; the chooser is never called, which `offered` staying empty
  // confirms.
  EXPECT_EQ(SelectEcsService("api", config, choose).name, "api");
  EXPECT_TRUE(offered.empty());
  // With no flag and two candidates, the chooser gets the ECS names in config order, without fn.
  EXPECT_EQ(SelectEcsService("", config, choose).name, "worker");
  EXPECT_EQ(offered, (std::vector<std::string>{"api", "worker"}));
  // fn exists but has no `ecs`, so it is reported as not found rather than as the wrong kind.
  EXPECT_THAT([&] { SelectEcsService("fn", config, choose); },
              ThrowsErrorText("service \"fn\" not found in .orvo.yaml"));
  EXPECT_THAT(
      [&] {
        // A chooser that throws surfaces with the "service selection: " prefix.
        SelectEcsService("", config,
                         [](auto&, auto&) -> std::string { throw Error("user aborted"); });
      },
      ThrowsErrorText("service selection: user aborted"));

  DeployConfig one = ParseProjectFile("services: [{name: fn}, {name: api, ecs: {}}]\n");
  // The chooser is null here; this passes only because one candidate skips the prompt.
  EXPECT_EQ(SelectEcsService("", one, nullptr).name, "api") << "no prompt for one candidate";
  DeployConfig none = ParseProjectFile("services: [{name: fn}]\n");
  EXPECT_THAT([&] { SelectEcsService("", none, nullptr); },
              ThrowsErrorText("no ECS services found in .orvo.yaml"));
}

// Each case writes its files into a fresh directory and looks up the service api with container
// api-server.
TEST(FindMainPackage, Places) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::string want;
  };
  // The tried list names both cmd folders and the root, in search order.
  const std::string not_found =
      "cannot find main package for service \"api\" (tried: cmd/api, cmd/api-server, .) — set "
      "run.main in .orvo.yaml to configure explicitly";
  for (const Case& c : {
           // All three places exist, so the service's own name wins over its container and the
           // root.
           Case{"own_name_first",
                {"cmd/api/main.go", "cmd/api-server/main.go", "main.go"},
                "./cmd/api"},
           Case{"container_name", {"cmd/api-server/main.go", "main.go"}, "./cmd/api-server"},
           Case{"root", {"main.go"}, "."},
           Case{"none", {"cmd/api/other.go"}, ""},
       }) {
    testing_support::ScratchDir dir;
    for (const std::string& file : c.files)
      testing_support::WriteFile(dir / file, "package main\n");
    ServiceConfig service{.name = "api", .ecs = EcsServiceConfig{.container = "api-server"}};
    if (c.want.empty()) {
      EXPECT_THAT([&] { FindMainPackage(dir.path(), service); }, ThrowsErrorText(not_found));
    } else {
      EXPECT_EQ(FindMainPackage(dir.path(), service), c.want) << c.name;
    }
  }
  testing_support::ScratchDir empty;
  ServiceConfig pinned{.name = "api", .run = RunConfig{.main = "./cmd/worker"}};
  // The directory is empty, yet `run.main` is still returned unchecked.
  EXPECT_EQ(FindMainPackage(empty.path(), pinned), "./cmd/worker") << "used untested";
  ServiceConfig same{.name = "api", .ecs = EcsServiceConfig{.container = "api"}};
  // When the container name equals the service name, cmd/api is listed only once.
  EXPECT_THAT([&] { FindMainPackage(empty.path(), same); },
              ThrowsErrorText(::testing::HasSubstr("(tried: cmd/api, .)")));
}

TEST(FindComposeFile, FirstOfTheFourNames) {
  testing_support::ScratchDir dir;
  EXPECT_EQ(FindComposeFile(dir.path()), "");
  // A single docker-compose.yml is found when nothing else exists.
  testing_support::WriteFile(dir / "docker-compose.yml", "services: {}\n");
  EXPECT_EQ(FindComposeFile(dir.path()), "docker-compose.yml");
  // compose.yml now wins because of the fixed name order, not because it was written later.
  testing_support::WriteFile(dir / "compose.yml", "services: {}\n");
  EXPECT_EQ(FindComposeFile(dir.path()), "compose.yml");
}

}  // namespace
}  // namespace orvo::command::projectcmd
