// End-to-end tests of `orvo version create`: the request on the wire, its texts, and the checks
// that end it before any sign-in or call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/e2e/orvo_test.h"
#include "testing/e2e/scenario_builder.h"

namespace orvo::command::versioncmd {
namespace {

using nlohmann::json;
using testing_support::Env;
using testing_support::Result;
using Strings = std::vector<std::string>;

// The full name of the control-plane create call, used to script the fake platform and to read the
// requests it records.
const std::string kCreate = testing_support::ControlplaneMethod("VersionService/Create");

class VersionCreateTest : public testing_support::OrvoTest {
 protected:
  VersionCreateTest() {
    // Every test starts with a platform that answers Create with id v-42 and a files file whose
    // text must arrive unchanged in filesWithHashes.
    StartPlatform(json{{"methods", {{kCreate, {{"response", {{"id", "v-42"}}}}}}}}.dump());
    testing_support::WriteFile(home() / "files.txt", "abc  a.txt\n0f0  b/c.txt\n");
  }

  // The run signs in with client credentials, so any sign-in shows up in peer().Requests().
  Env Settings() override { return ClientCredentials(); }

  // The command with every required flag, then `extra`.
  Result Create(const Strings& extra, const Strings& global = {}) {
    // The dependency mixes key cases and carries an extra url key; the request holds only
    // lowercase name, version and reference.
    Strings args = {
        "version",        "create",
        "--owner",        "team-a",
        "--pipeline-id",  "p-7",
        "--files-path",   (home() / "files.txt").string(),
        "--dependencies", R"([{"Name": "lib", "VERSION": "1.2", "reference": "abc", "url": "x"}])"};
    args.insert(args.end(), extra.begin(), extra.end());
    // Global flags go after the command's own flags and any extra ones.
    args.insert(args.end(), global.begin(), global.end());
    return Run(args);
  }

  // Nothing signed in and nothing reached the platform.
  void ExpectNoNetwork() {
    EXPECT_TRUE(platform().Calls().empty());
    EXPECT_TRUE(peer().Requests().empty());
  }
};

TEST_F(VersionCreateTest, RegistersTheVersionWithEveryFlag) {
  // The trailing positional argument is accepted and appears nowhere in the request.
  Result r = Create({"--id", "v-42", "--description", "Summer release", "--github-pr-ref",
                     "corvana/shop#12", "extra-argument"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The success line is wrapped in green terminal colour codes.
  EXPECT_EQ(r.out, "\x1b[32mVersion successfully registered. ID is v-42\x1b[0m\n");
  EXPECT_EQ(platform().Methods(), Strings{kCreate});
  EXPECT_EQ(platform().Requests(kCreate).at(0), json::parse(R"({
      "owner": "team-a", "description": "Summer release", "pipelineId": "p-7",
      "filesWithHashes": "abc  a.txt\n0f0  b/c.txt\n",
      "dependencies": [{"name": "lib", "version": "1.2", "reference": "abc"}],
      "id": "v-42", "githubRef": "corvana/shop#12"})"));
}

TEST_F(VersionCreateTest, JsonOutputPrintsTheAnswer) {
  Result r = Create({}, {"--output", "json"});
  EXPECT_EQ(r.status, 0) << r.err;
  // With JSON output the answer prints as indented JSON instead of the coloured line.
  EXPECT_EQ(r.out, "{\n \"id\": \"v-42\"\n}\n");
}

TEST_F(VersionCreateTest, EmptyDependencyListsAndFilesAreSent) {
  testing_support::WriteFile(home() / "files.txt", "");
  for (const char* dependencies : {"[]", "null"}) {
    Result r = Create({"--dependencies", dependencies});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  // Each recorded request, one per run, holds only owner and pipelineId; an empty list and empty
  // files text leave their fields out of the JSON form.
  EXPECT_THAT(platform().Requests(kCreate),
              ::testing::Each(json::parse(R"({"owner": "team-a", "pipelineId": "p-7"})")));
}

TEST_F(VersionCreateTest, ChecksEndTheCommandBeforeAnySignIn) {
  struct Case {
    Strings extra;
    std::string error;
  };
  const std::string missing = (home() / "missing.txt").string();
  // The cases fix the order of checks: dependencies are parsed before the files file is read (the
  // third case has both wrong), and the file is read before the reference is tested (the fifth
  // case has a bad reference and a missing file).
  const Case cases[] = {
      {{"--dependencies", ""},
       "Error: parsing dependencies: parse error at line 1, column 1: syntax error while parsing "
       "value - unexpected end of input; expected '[', '{', or a literal\n"},
      {{"--dependencies", R"([{"name": "a", "version": "1", "reference": "r"},
                             {"name": "b", "version": "2"}])"},
       "Error: parsing dependencies: incomplete dependency at pos 1. missing reference\n"},
      {{"--dependencies", R"([{"name": "a"}])", "--files-path", missing},
       "Error: parsing dependencies: incomplete dependency at pos 0. missing version\n"},
      {{"--files-path", missing},
       "Error: parse version files: open " + missing + ": No such file or directory\n"},
      {{"--github-pr-ref", "org/repo#012", "--files-path", missing},
       "Error: parse version files: open " + missing + ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    Result r = Create(c.extra);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.out, "");
  }
  // With a readable files file, each malformed reference ends the run with the one format message.
  for (const char* reference :
       {"org/repo#0", "org/repo#012", "org/sub/repo#1", "org/repo", "org repo#1"}) {
    Result r = Create({"--github-pr-ref", reference});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "Error: invalid github pr reference format. expected format: org/repo#prNumber\n")
        << reference;
  }
  // None of the failed runs above signed in or made a call.
  ExpectNoNetwork();
}

TEST_F(VersionCreateTest, RequiredFlagsAreTheParsers) {
  // Only --owner is given, and the single error lists every missing required flag.
  Result r = Run({"version", "create", "--owner", "x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, ::testing::StartsWith("Error: required flag(s) "));
  for (const char* flag : {"\"pipeline-id\"", "\"files-path\"", "\"dependencies\""}) {
    EXPECT_THAT(r.err, ::testing::HasSubstr(flag));
  }
  ExpectNoNetwork();
}

TEST_F(VersionCreateTest, CallErrorIsTheCommandsError) {
  // Restarts the platform with Create failing, so the gRPC status becomes the printed error with
  // its code name.
  StartPlatform(json{
      {"methods", {{kCreate, {{"error", {{"code", "ALREADY_EXISTS"}, {"message", "taken"}}}}}}}}
                    .dump());
  Result r = Create({"--id", "v-1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: rpc error: code = AlreadyExists desc = taken\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(VersionCreateTest, VerboseRunLogsTheVersionAndTheCall) {
  // Debug records go to the error stream; the test matches the creation record and the call
  // record, leaving the varying duration unmatched.
  Result r = Create({"--id", "v-42", "-v"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string records = testing_support::PlainText(r.err);
  EXPECT_THAT(records,
              ::testing::HasSubstr(" DBG creating version id=v-42 owner=team-a pipeline_id=p-7\n"));
  EXPECT_THAT(records, ::testing::HasSubstr(
                           " DBG gRPC call completed method=VersionService.Create duration="));
}

}  // namespace
}  // namespace orvo::command::versioncmd
