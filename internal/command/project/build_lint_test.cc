// `project`, `build` and `lint` run as a user runs them, with recording stand-ins for the
// programs and the fake cloud for the registry sign-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/encoding/base64.h"
#include "testing/e2e/project_fixture.h"

namespace orvo::command::projectcmd {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::PlainText;

// The registry address the fake cloud hands back. It must reappear in both the docker login argv
// and the progress text.
constexpr const char* kEndpoint = "https://123456789012.dkr.ecr.eu-central-1.amazonaws.com";

// Builds a fake-cloud answer to the registry token request. The service sends the token
// base64-encoded, so tests give the decoded form. For example, "AWS:pa:ss:word" is split at its
// first colon into user "AWS" and password "pa:ss:word".
json Registry(const std::string& decoded_token) {
  return {{"registry",
           {{"authorizationData",
             {{{"authorizationToken", encoding::Base64Encode(decoded_token)},
               {"proxyEndpoint", kEndpoint}}}}}}};
}

class BuildTest : public ProjectTest {};

// The project copy of dist/metadata.json names v1.4.0-nightly and the repository copy names
// v1.4.0. The reported tag v1.4.0 shows that goreleaser runs in the repository and its metadata is
// read from there.
TEST_F(BuildTest, SignsInThroughStandardInputAndBuildsInTheRepository) {
  StartCloud(Registry("AWS:pa:ss:word"));
  WriteFile("dist/metadata.json", R"({"project_name": "svc", "version": "v1.4.0-nightly"})");
  testing_support::WriteFile(repo() / "dist" / "metadata.json", R"({"version": "v1.4.0"})");
  // The caller sets DISABLE_RELEASE to false, but goreleaser must still see true, as checked
  // below.
  auto r = Run({"p", "build"}, {{"DISABLE_RELEASE", "false"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(PlainText(r.out),
            "==> Building project with goreleaser...\n"
            "==> Authenticating with ECR...\n"
            "==> Logging into ECR (" +
                std::string(kEndpoint) +
                ")...\n"
                "==> Running goreleaser...\n"
                "==> Build successful, built tag: v1.4.0\n");
  auto calls = standins_.Calls();
  // Exactly two program runs, in order: docker login first, then goreleaser.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]["program"], "docker");
  EXPECT_EQ(calls[0]["argv"], json({"login", "--username", "AWS", "--password-stdin", kEndpoint}));
  EXPECT_EQ(calls[0]["stdin"], "pa:ss:word") << "a colon in the password stays";
  EXPECT_EQ(calls[1]["program"], "goreleaser");
  EXPECT_EQ(calls[1]["argv"], json({"release", "--clean", "--nightly"}));
  EXPECT_EQ(calls[1]["cwd"], repo().string());
  EXPECT_EQ(calls[1]["env"]["DISABLE_RELEASE"], "true");
  EXPECT_EQ(calls[1]["stdin"], "");
  // The password must appear in neither output stream, even though docker received it.
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("pa:ss:word")));
  // One token request, signed with the fixture's access key.
  auto token_calls = cloud().Requests("GetAuthorizationToken");
  ASSERT_EQ(token_calls.size(), 1u);
  EXPECT_EQ(token_calls[0]["access_key"], kAccessKey);
}

// One failing build. The inputs set the decoded registry token, each program's exit status and the
// repository metadata. The expectations are the tail of the final error and how many programs ran.
struct Failure {
  const char* name;
  std::string token;  // decoded registry token
  int docker_status;
  int goreleaser_status;
  const char* metadata;  // repository dist/metadata.json, nullptr for none
  std::string error;     // the final error line
  size_t runs;           // stand-in runs
};

// Makes gtest print a parameter as its name instead of as raw bytes.
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class BuildFailureTest : public ProjectTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(BuildFailureTest, Fails) {
  const Failure& f = GetParam();
  StartCloud(Registry(f.token));
  standins_.SetStatus("docker", f.docker_status);
  // A tool that echoes the password must not carry it into the error. Its error comes in two
  // writes to its two streams, and reads in the order written.
  standins_.SetPieces("docker", {{2, "Error response from daemon: "}, {1, "denied for hunter2\n"}});
  standins_.SetStatus("goreleaser", f.goreleaser_status);
  // With a null metadata field the repository has no dist/metadata.json, which gives the
  // no_metadata read error.
  if (f.metadata != nullptr)
    testing_support::WriteFile(repo() / "dist" / "metadata.json", f.metadata);
  auto r = Run({"project", "build"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Error: goreleaser build failed: " + f.error)) << r.err;
  EXPECT_EQ(standins_.Calls().size(), f.runs);
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("hunter2")));
}

// The run counts show where each case stops. A token without a colon fails before docker runs (0),
// a docker refusal fails before goreleaser (1), and the rest fail after goreleaser ran (2).
// docker_refuses expects the echoed password masked as ******** in both stream pieces.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildFailureTest,
    ::testing::Values(
        Failure{"no_colon", "AWShunter2", 0, 0, "{}", "ECR login: unexpected auth token format", 0},
        Failure{
            "docker_refuses", "AWS:hunter2", 1, 0, "{}",
            "ECR login: docker login failed: Error response from daemon: denied for ********\n: "
            "exit status 1",
            1},
        Failure{"builder_fails", "AWS:hunter2", 0, 3, "{}", "exit status 3", 2},
        Failure{"no_metadata", "AWS:hunter2", 0, 0, nullptr,
                "failed to read goreleaser metadata: ", 2},
        Failure{"metadata_not_json", "AWS:hunter2", 0, 0, "not json",
                "failed to parse goreleaser metadata: ", 2},
        Failure{"no_version", "AWS:hunter2", 0, 0, R"({"project_name": "x"})",
                "no version found in ", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Registry errors keep every layer's prefix down to the service's code and message. With the AWS
// config files pointing nowhere, the config load fails first. Neither case starts any program.
TEST_F(BuildTest, RegistryErrorsNest) {
  StartCloud(
      {{"errors",
        {{"GetAuthorizationToken", {{"code", "AccessDeniedException"}, {"message", "no"}}}}}});
  auto r = Run({"project", "build"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Error: goreleaser build failed: ECR login: get ECR auth token: ECR "
                               "GetAuthorizationToken: AccessDeniedException: no"));
  auto missing = Run({"project", "build"}, {{"AWS_CONFIG_FILE", "/nonexistent"},
                                            {"AWS_SHARED_CREDENTIALS_FILE", "/nonexistent"}});
  EXPECT_THAT(missing.err,
              HasSubstr("Error: goreleaser build failed: ECR login: load AWS config: "));
  EXPECT_TRUE(standins_.Calls().empty());
}

class LintTest : public ProjectTest {};

TEST_F(LintTest, RunsInTheRepositoryWithTheProjectsOneArgument) {
  struct Case {
    const char* project_file;  // nullptr: none
    json argv;
  };
  // Each round removes and rewrites the project file. lint's args value is passed as one single
  // argument. An empty value, or a file without lint, adds nothing after "run --fix".
  for (const Case& c :
       {Case{nullptr, {"run", "--fix"}},
        Case{"lint: {args: --timeout 5m}\n", {"run", "--fix", "--timeout 5m"}},
        Case{"lint: {args: ''}\n", {"run", "--fix"}}, Case{"services: text\n", {"run", "--fix"}}}) {
    std::filesystem::remove(project() / ".orvo.yaml");
    if (c.project_file != nullptr) WriteProjectFile(c.project_file);
    auto r = Run({"project", "lint"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(PlainText(r.out), "==> Running golangci-lint...\n==> Linting passed!\n");
    auto calls = standins_.Calls("golangci-lint");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back()["argv"], c.argv);
    EXPECT_EQ(calls.back()["cwd"], repo().string());
  }
  // A failing linter yields "exit status 1" and no success line.
  standins_.SetStatus("golangci-lint", 1);
  auto r = Run({"project", "lint"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Error: golangci-lint failed: exit status 1"));
  EXPECT_EQ(PlainText(r.out), "==> Running golangci-lint...\n");
}

TEST_F(LintTest, WithoutARepositoryTheWorkingDirectory) {
  // Without .git there is no repository, so the linter runs in the working directory,
  // project()/sub.
  std::filesystem::remove_all(repo() / ".git");
  auto r = Run({"project", "lint"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(standins_.Calls("golangci-lint").at(0)["cwd"], (project() / "sub").string());
}

TEST_F(LintTest, GroupPrintsItsHelp) {
  // Both the bare group and an unknown verb print the group's help, with status 0.
  for (std::vector<std::string> args : {std::vector<std::string>{"project"}, {"p", "nothing"}}) {
    auto r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Project related commands"));
    for (const char* verb : {"build", "deploy", "lint", "run"}) EXPECT_THAT(r.out, HasSubstr(verb));
  }
}

}  // namespace
}  // namespace orvo::command::projectcmd
