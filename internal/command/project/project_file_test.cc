// The project file: decoding, the walk upwards, and the repository root.
#include "internal/command/project/project_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "internal/error.h"
#include "testing/matchers/error_text.h"
#include "testing/process/files.h"

namespace orvo::command::projectcmd {
namespace {

namespace fs = std::filesystem;
using ::orvo::testing_support::ThrowsErrorText;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Unknown keys at any depth are skipped. Quoted numbers and list items stay text, as "8080" shows.
TEST(ParseProjectFile, ReadsEveryRecord) {
  DeployConfig config = ParseProjectFile(R"(
services:
  - name: api
    profile: {staging: stage-profile, production: prod-profile}
    ecs: {cluster: c, service: s, container: api-server, taskdefinition: api-td, tag_suffix: -arm}
    run: {main: ./cmd/api, args: [--port, "8080"]}
    future_key: ignored
  - name: worker
    outpost: true
    ecs: {cluster: c2, service: w, container: worker, taskdefinition: worker}
  - name: resize
    lambda: {function_name: resize-fn, regions: [eu-central-1, us-east-1]}
lint: {args: --timeout 5m}
local_env: {LOG_LEVEL: debug}
unknown: {deep: [1, 2]}
)");
  ASSERT_EQ(config.services.size(), 3u);
  const ServiceConfig& api = config.services[0];
  EXPECT_EQ(api.name, "api");
  EXPECT_EQ(api.profile.at("production"), "prod-profile");
  EXPECT_FALSE(api.outpost);
  ASSERT_TRUE(api.ecs);
  EXPECT_EQ(api.ecs->container, "api-server");
  EXPECT_EQ(api.ecs->task_definition, "api-td");
  EXPECT_EQ(api.ecs->tag_suffix, "-arm");
  ASSERT_TRUE(api.run);
  EXPECT_EQ(api.run->args, (std::vector<std::string>{"--port", "8080"}));
  EXPECT_FALSE(api.lambda);
  EXPECT_TRUE(config.services[1].outpost);
  ASSERT_TRUE(config.services[2].lambda);
  EXPECT_EQ(config.services[2].lambda->regions.size(), 2u);
  // An absent key leaves the field empty rather than filling in a default.
  EXPECT_EQ(config.services[2].lambda->arch, "");
  ASSERT_TRUE(config.lint);
  EXPECT_EQ(config.lint->args, "--timeout 5m");
  EXPECT_EQ(config.local_env.at("LOG_LEVEL"), "debug");
}

TEST(ParseProjectFile, EmptyAndWrongKinds) {
  // Empty text, comment-only text, and keys with null values all decode without error.
  EXPECT_TRUE(ParseProjectFile("").services.empty());
  EXPECT_TRUE(ParseProjectFile("# only a comment\n").services.empty());
  // "services:" and "lint:" hold null, so neither services nor a lint record is produced.
  EXPECT_TRUE(ParseProjectFile("services:\nlint:\n").services.empty());
  struct Case {
    const char* text;
    const char* error;
  };
  // Each case must throw an error whose text contains the key given. The unclosed list is a
  // yaml-cpp syntax error, and its empty substring matches any message.
  for (const Case& c : {
           Case{"services: api\n", "services"},
           Case{"services: [{name: [a, b]}]\n", "name"},
           Case{"services: [{name: a, outpost: maybe}]\n", "outpost"},
           Case{"services: [{name: a, lambda: {regions: eu-central-1}}]\n", "regions"},
           Case{"local_env: [A=1]\n", "local_env"},
           Case{"- just\n- a list\n", "project file"},
           Case{"services: [\n", ""},
       }) {
    EXPECT_THAT([&] { ParseProjectFile(c.text); }, ThrowsErrorText(HasSubstr(c.error))) << c.text;
  }
}

// Saves and restores the working directory because RepositoryRoot changes it for the whole
// process.
class ProjectTree : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::create_directories(root_ / "a" / "b");
  }
  void TearDown() override { fs::current_path(previous_); }

  testing_support::ScratchDir dir_;
  // Initialised after dir_ because of declaration order. canonical resolves links in the temporary
  // path, so comparisons with paths derived from current_path hold.
  fs::path root_ = fs::canonical(dir_.path());
  fs::path previous_;
};

TEST_F(ProjectTree, FindsTheFileAboveAndReportsItsDirectory) {
  testing_support::WriteFile(root_ / ".orvo.yaml", "services: [{name: api}]\n");
  LoadedProject project = LoadConfig(root_ / "a" / "b");
  EXPECT_EQ(project.dir, root_);
  EXPECT_EQ(project.config.services.at(0).name, "api");
}

// Each stage places an entry nearer to the start, which shadows the earlier one. First nothing is
// found. Then the directory at "a" is found but cannot be read as a file. Then the file in "b" is
// found but does not parse.
TEST_F(ProjectTree, LoadFailures) {
  const fs::path start = root_ / "a" / "b";
  EXPECT_THAT([&] { LoadConfig(start); },
              ThrowsErrorText(StartsWith(".orvo.yaml not found in " + start.string() +
                                         " or any parent directory")));
  fs::create_directory(root_ / "a" / ".orvo.yaml");
  EXPECT_THAT([&] { LoadConfig(start); },
              ThrowsErrorText(StartsWith("failed to read config file " +
                                         (root_ / "a" / ".orvo.yaml").string() + ": ")));
  testing_support::WriteFile(start / ".orvo.yaml", "services: text\n");
  EXPECT_THAT([&] { LoadConfig(start); },
              ThrowsErrorText(StartsWith("failed to parse config file: ")));
}

TEST_F(ProjectTree, ReadsOnlyAFileNoOtherUserCouldHaveWritten) {
  const fs::path file = root_ / "a" / ".orvo.yaml";
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* error;  // nullptr: the file loads
  };
  // The inner lambda captures `file` by reference, which stays valid because the cases run within
  // this test.
  const auto regular = [&](mode_t mode, uid_t owner) {
    return [&file, mode, owner] {
      testing_support::WriteFile(file, "services: [{name: api}]\n");
      ASSERT_EQ(::chmod(file.c_str(), mode), 0);
      // The same id is used for owner and group.
      ASSERT_EQ(::chown(file.c_str(), owner, owner), 0);
    };
  };
  const Case cases[] = {
      {"fifo, not waited on", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); },
       "not a regular file"},
      {"another user's, world-writable", regular(0666, 65534), "owned by another user (uid 65534)"},
      {"another user's", regular(0644, 65534), "owned by another user (uid 65534)"},
      {"own, world-writable", regular(0666, ::geteuid()), "writable by anyone"},
      {"own, group-writable", regular(0664, ::geteuid()), nullptr},
      {"own, owner-only", regular(0600, ::geteuid()), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's entry, since mkfifo and WriteFile each need the name in their own
    // way.
    fs::remove(file);
    c.make();
    if (c.error == nullptr) {
      EXPECT_EQ(LoadConfig(root_ / "a" / "b").config.services.at(0).name, "api");
    } else {
      EXPECT_THAT([&] { LoadConfig(root_ / "a" / "b"); },
                  ThrowsErrorText("failed to read config file " + file.string() + ": " + c.error));
    }
  }
}

// The nearest ".git" wins. With none there, the start is returned; a file in "a" gives "a"; a
// directory in "b" then overrides it.
TEST_F(ProjectTree, RepositoryRoot) {
  fs::current_path(root_ / "a" / "b");
  // Nothing above the system's temporary directory holds a ".git".
  EXPECT_EQ(FindProjectRoot(), root_ / "a" / "b");
  // A ".git" that is a regular file counts just like a directory.
  testing_support::WriteFile(root_ / "a" / ".git", "gitdir: elsewhere\n");  // a linked tree
  EXPECT_EQ(FindProjectRoot(), root_ / "a");
  fs::create_directory(root_ / "a" / "b" / ".git");
  EXPECT_EQ(FindProjectRoot(), root_ / "a" / "b");
}

}  // namespace
}  // namespace orvo::command::projectcmd
