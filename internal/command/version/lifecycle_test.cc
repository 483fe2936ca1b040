// End-to-end tests of the lifecycle commands of `orvo version`: one call each, with its request
// built from the flags, its result line, and the tests that end it before any call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/e2e/orvo_test.h"
#include "testing/e2e/scenario_builder.h"

namespace orvo::command::versioncmd {
namespace {

using nlohmann::json;
using testing_support::Env;
using testing_support::Result;
using Strings = std::vector<std::string>;

// A prefix of the control-plane VersionService methods; each case appends its method.
const std::string kService = testing_support::ControlplaneMethod("VersionService/");

class VersionLifecycleTest : public testing_support::OrvoTest {
 protected:
  // Runs go under the version command; the platform answers Search with the single version v-1,
  // which archive needs to resolve its id.
  VersionLifecycleTest() : OrvoTest({"version"}) {
    StartPlatform(json{
        {"methods", {{kService + "Search", {{"response", {{"versions", {{{"id", "v-1"}}}}}}}}}}}
                      .dump());
  }
  Env Settings() override { return ClientCredentials(); }
};

TEST_F(VersionLifecycleTest, EachCommandMakesItsOneCall) {
  struct Case {
    Strings args;
    std::string method;
    json request;
    std::string out;
  };
  // Notes on the cases: an extra positional argument is ignored, and empty values are left out of
  // the request. set-test-result sends --version-id as id and adds success only with --success.
  // --var splits pairs on commas, repeats add more, and each value splits at its first "=", so
  // B=x=y gives B the value x=y; with no --var, envVars is absent.
  const Case cases[] = {
      {{"image-ready", "--id", "v-1", "extra"}, "NotifyImageReady", {{"id", "v-1"}}, ""},
      {{"image-ready", "--id", ""}, "NotifyImageReady", json::object(), ""},
      {{"infra-ready", "--id", "v-1", "--outpost-id", "eu1"},
       "NotifyInfraReady",
       {{"id", "v-1"}, {"outpostId", "eu1"}},
       ""},
      {{"infra-destroyed", "--id", "v-1", "--outpost-id", "eu1"},
       "NotifyInfraDestroyed",
       {{"id", "v-1"}, {"outpostId", "eu1"}},
       ""},
      {{"start", "--id", "v-1"}, "Start", {{"id", "v-1"}}, ""},
      {{"set-test-result", "--version-id", "v-1", "--outpost-id", "eu1"},
       "SetTestResult",
       {{"id", "v-1"}, {"outpostId", "eu1"}},
       "Test results updated\n"},
      {{"set-test-result", "--version-id", "v-1", "--outpost-id", "eu1", "--success",
        "--artifacts-url", "https://ci.example/a", "--pipeline-id", "p-9"},
       "SetTestResult",
       {{"id", "v-1"},
        {"outpostId", "eu1"},
        {"success", true},
        {"artifactsUrl", "https://ci.example/a"},
        {"pipelineId", "p-9"}},
       "Test results updated\n"},
      {{"set-outpost-status", "--version-id", "v-1", "--outpost-id", "eu1", "--status", "passed"},
       "SetOutpostStatus",
       {{"id", "v-1"}, {"outpostId", "eu1"}, {"status", "passed"}},
       "Status updated successfully\n"},
      {{"set-outpost-status", "--version-id", "v-1", "--outpost-id", "eu1", "--status", ""},
       "SetOutpostStatus",
       {{"id", "v-1"}, {"outpostId", "eu1"}},
       "Status updated successfully\n"},
      {{"set-env-vars", "--version-id", "v-1", "--var", "A=1,B=2"},
       "SetEnvVars",
       {{"versionId", "v-1"}, {"envVars", {{"A", "1"}, {"B", "2"}}}},
       "\x1b[32mEnvironment variables set successfully\x1b[0m\n"},
      {{"set-env-vars", "--version-id", "v-1", "--var", "A=1", "--var", "B=x=y"},
       "SetEnvVars",
       {{"versionId", "v-1"}, {"envVars", {{"A", "1"}, {"B", "x=y"}}}},
       "\x1b[32mEnvironment variables set successfully\x1b[0m\n"},
      {{"set-env-vars", "--version-id", "v-1"},
       "SetEnvVars",
       {{"versionId", "v-1"}},
       "\x1b[32mEnvironment variables set successfully\x1b[0m\n"},
  };
  for (const Case& c : cases) {
    // The platform keeps recording across cases, so each run is measured by the calls it adds,
    // which must be exactly one.
    size_t before = platform().Calls().size();
    Result r = Run(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0];
    std::vector<json> calls = platform().Calls();
    // ASSERT stops the case before calls.back() is read when no call was added.
    ASSERT_EQ(calls.size(), before + 1) << c.args[0];
    EXPECT_EQ(calls.back()["method"], kService + c.method);
    EXPECT_EQ(calls.back()["request"], c.request) << c.args[0];
  }
}

TEST_F(VersionLifecycleTest, ArchiveResolvesTheVersionFirst) {
  Result r = Run({"archive", "--id", "v-1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Archive searches for the version first and sends the id only after finding it.
  EXPECT_EQ(platform().Methods(), (Strings{kService + "Search", kService + "Archive"}));
  EXPECT_EQ(platform().Requests(kService + "Archive").at(0), json({{"id", "v-1"}}));

  // A new platform with no scripted answers: an unknown id fails as not found, and without --id
  // the picker needs a terminal; neither run reaches Archive.
  StartPlatform("{}");
  Result unknown = Run({"archive", "--id", "v-2"});
  EXPECT_EQ(unknown.err, "Error: version with ID v-2 not found\n");
  Result picker = Run({"archive"});
  EXPECT_EQ(picker.status, 1);
  EXPECT_THAT(picker.err, ::testing::HasSubstr("not a terminal"));
  EXPECT_EQ(platform().Methods(), Strings{kService + "Search"}) << "no archive call";
}

TEST_F(VersionLifecycleTest, TestsOfTheFlagsComeBeforeAnyCall) {
  struct Case {
    Strings args;
    std::string error;
  };
  const std::string missing = (home() / "missing").string();
  // In these cases the version ID is tested before the outpost ID or the directory, so an empty
  // version ID is reported even when the other value is also bad; an empty directory is refused
  // before the path is checked for existence, and a --var entry without "=" is refused by flag
  // parsing.
  const Case cases[] = {
      {{"set-test-result", "--version-id", "", "--outpost-id", ""}, "version ID is required"},
      {{"set-test-result", "--version-id", "v-1", "--outpost-id", ""}, "outpost ID is required"},
      {{"set-outpost-status", "--version-id", "", "--outpost-id", "eu1", "--status", "x"},
       "version ID is required"},
      {{"set-outpost-status", "--version-id", "v", "--outpost-id", "", "--status", "x"},
       "outpost ID is required"},
      {{"set-changelog", "--version-id", "", "--changelog-dir", missing}, "version ID is required"},
      {{"set-changelog", "--version-id", "v-1", "--changelog-dir", ""}, "directory is required"},
      {{"set-changelog", "--version-id", "v-1", "--changelog-dir", missing},
       "directory " + missing + " does not exist"},
      {{"set-env-vars", "--version-id", "v-1", "--var", "A"},
       "invalid argument \"A\" for \"--var\" flag: A must be formatted as key=value"},
  };
  for (const Case& c : cases) {
    Result r = Run(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.err, "Error: " + c.error + "\n") << c.args[0];
  }
  // No case reached the platform or signed in.
  EXPECT_TRUE(platform().Calls().empty());
  EXPECT_TRUE(peer().Requests().empty());
}

TEST_F(VersionLifecycleTest, OnlySetOutpostStatusWrapsAConnectionFailure) {
  // With ORVO_ENDPOINT unset, the named Staging environment has no endpoint, so connecting fails.
  const Strings flags = {"--version-id", "v-1", "--outpost-id", "eu1", "--env", "Staging"};
  Strings status = {"set-outpost-status", "--status", "x"};
  status.insert(status.end(), flags.begin(), flags.end());
  Strings result = {"set-test-result"};
  result.insert(result.end(), flags.begin(), flags.end());
  testing_support::Env no_endpoint = {{"ORVO_ENDPOINT", std::nullopt}};
  // set-outpost-status puts its own prefix before the connection error; set-test-result passes it
  // on unchanged.
  EXPECT_EQ(Run(status, no_endpoint).err,
            "Error: failed to connect to control plane: no endpoint for environment: Staging\n");
  EXPECT_EQ(Run(result, no_endpoint).err, "Error: no endpoint for environment: Staging\n");
}

TEST_F(VersionLifecycleTest, SetChangelogSendsTheMarkdownFilesInNameOrder) {
  namespace fs = std::filesystem;
  fs::path dir = home() / "changelog";
  // x.md is a directory and A.MD has uppercase letters; neither is sent, nor notes.txt, and a.md
  // comes before b.md although it was written after it.
  fs::create_directories(dir / "x.md");
  testing_support::WriteFile(dir / "b.md", "# B\n");
  testing_support::WriteFile(dir / "a.md", "# A\n");
  testing_support::WriteFile(dir / "A.MD", "no");
  testing_support::WriteFile(dir / "notes.txt", "no");
  Result r = Run({"set-changelog", "--version-id", "v-1", "--changelog-dir", dir.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Listing changelog files...\n- a.md\n- b.md\nChangelog set successfully\n");
  // Each file's name becomes its id and its text the content.
  EXPECT_EQ(platform().Requests(kService + "SetChangelog").at(0), json::parse(R"({
      "versionId": "v-1", "changelog": [{"id": "a.md", "content": "# A\n"},
                                         {"id": "b.md", "content": "# B\n"}]})"));

  fs::path empty = home() / "empty";
  fs::create_directories(empty);
  // An empty directory sends a request with no changelog entries.
  r = Run({"set-changelog", "--version-id", "v-1", "--changelog-dir", empty.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Listing changelog files...\nChangelog set successfully\n");
  EXPECT_EQ(platform().Requests(kService + "SetChangelog").at(1), json({{"versionId", "v-1"}}));
}

TEST_F(VersionLifecycleTest, AnUnreadableChangelogFileSendsNothing) {
  namespace fs = std::filesystem;
  fs::path dir = home() / "changelog";
  fs::create_directories(dir / "target");
  testing_support::WriteFile(dir / "a.md", "# A\n");
  // b.md links to a directory: a.md is listed first, then reading b.md fails, and no SetChangelog
  // call is made, so nothing partial is sent.
  fs::create_directory_symlink(dir / "target", dir / "b.md");
  Result r = Run({"set-changelog", "--version-id", "v-1", "--changelog-dir", dir.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Listing changelog files...\n- a.md\n");
  EXPECT_THAT(r.err, ::testing::StartsWith("Error: could not read file b.md: "));
  EXPECT_TRUE(platform().Calls().empty());
}

TEST_F(VersionLifecycleTest, CallErrorIsTheCommandsError) {
  // Start fails with FAILED_PRECONDITION, which is printed with its code name as the command's
  // error.
  StartPlatform(json{{"methods",
                      {{kService + "Start",
                        {{"error", {{"code", "FAILED_PRECONDITION"}, {"message", "not ready"}}}}}}}}
                    .dump());
  Result r = Run({"start", "--id", "v-1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: rpc error: code = FailedPrecondition desc = not ready\n");
}

}  // namespace
}  // namespace orvo::command::versioncmd
