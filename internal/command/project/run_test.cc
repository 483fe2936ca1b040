// `project run` as a user runs it: the service's cloud environment and secrets, the local
// overrides, the compose dependencies and the "go" child, all recorded by stand-ins.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/e2e/project_fixture.h"

namespace orvo::command::projectcmd {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::PlainText;

// Secret ARN in the fake cloud. The api container refers to it with a key suffix.
const std::string kArn = "arn:aws:secretsmanager:eu-central-1:123456789012:secret:db-AbCd";

// api has a staging profile, run args and a task definition. worker is an outpost service with its
// own run.main and no profile. fn is Lambda only. local_env overrides both the container and the
// process.
constexpr const char* kProject = R"(
services:
  - name: api
    profile: {staging: api-staging}
    ecs: {cluster: prod, service: api, container: api, taskdefinition: api-td}
    run: {args: [--mode, dev]}
  - name: worker
    outpost: true
    ecs: {container: worker, taskdefinition: worker-td}
    run: {main: ./cmd/worker}
  - name: fn
    lambda: {function_name: f, regions: [eu-central-1]}
local_env: {SHARED: local, LOG_LEVEL: debug}
)";

// The api container sets SHARED and MODE and takes DB_PASSWORD from the password key of a JSON
// secret. The worker container sets only QUEUE.
json Cloud() {
  json api = {
      {"name", "api"},
      {"environment",
       {{{"name", "SHARED"}, {"value", "container"}}, {{"name", "MODE"}, {"value", "web"}}}},
      {"secrets", {{{"name", "DB_PASSWORD"}, {"valueFrom", kArn + ":password::"}}}}};
  json worker = {{"name", "worker"}, {"environment", {{{"name", "QUEUE"}, {"value", "jobs"}}}}};
  return {{"task_definitions",
           {{"api-td", {{"family", "api-td"}, {"containerDefinitions", {api}}}},
            {"worker-td", {{"family", "worker-td"}, {"containerDefinitions", {worker}}}}}},
          {"secrets", {{kArn, R"({"password": "hunter2"})"}}}};
}

class RunTest : public ProjectTest {
 protected:
  // Each test starts with the project file, cmd/api/main.go for the main-package search, a compose
  // file and the cloud data.
  void SetUp() override {
    WriteProjectFile(kProject);
    WriteFile("cmd/api/main.go", "package main\n");
    WriteFile("compose.yaml", "services: {}\n");
    StartCloud(Cloud());
  }

  // The argv of each recorded docker call, in call order.
  std::vector<json> Compose() const {
    std::vector<json> argvs;
    for (const json& call : standins_.Calls("docker")) argvs.push_back(call["argv"]);
    return argvs;
  }
};

TEST_F(RunTest, RunsTheServiceWithItsCloudEnvironment) {
  // Arguments after "--" follow the service's run args. SHARED and KEEP come from the process, and
  // the two client secrets belong to the tool itself.
  auto r = Run({"project", "run", "--service", "api", "--", "--port", "8080"},
               {{"SHARED", "process"},
                {"KEEP", "process"},
                {"ORVO_CLIENT_SECRET", "tool-secret"},
                {"COGNITO_CLIENT_SECRET", "tool-secret"}});
  ASSERT_EQ(r.status, 0) << r.err;
  auto go = standins_.Calls("go");
  ASSERT_EQ(go.size(), 1u);
  EXPECT_EQ(go[0]["argv"], json({"run", "./cmd/api", "--mode", "dev", "--port", "8080"}));
  EXPECT_EQ(go[0]["cwd"], project().string());
  const json& env = go[0]["env"];
  // SHARED is set by the process, the container and local_env. The local_env value wins.
  EXPECT_EQ(env["SHARED"], "local");
  EXPECT_EQ(env["KEEP"], "process");
  // MODE comes only from the container, and LOG_LEVEL only from local_env.
  EXPECT_EQ(env["MODE"], "web");
  EXPECT_EQ(env["LOG_LEVEL"], "debug");
  // The ":password::" suffix selects the password key of the secret's JSON.
  EXPECT_EQ(env["DB_PASSWORD"], "hunter2");
  // The tool's own client secrets are kept out of the child's environment.
  EXPECT_FALSE(env.contains("ORVO_CLIENT_SECRET"));
  EXPECT_FALSE(env.contains("COGNITO_CLIENT_SECRET"));

  // Compose is brought up once and never stopped afterwards.
  EXPECT_EQ(Compose(), std::vector<json>{json({"compose", "up", "-d", "--wait", "--no-recreate"})})
      << "no stop: off a terminal the question counts as no";
  EXPECT_EQ(standins_.Calls("docker")[0]["cwd"], project().string());
  const std::string out = PlainText(r.out);
  EXPECT_THAT(out, HasSubstr("==> Loading AWS config (profile: api-staging)...\n"
                             "==> Pulling task definition \"api-td\"...\n"
                             "==> Resolving environment variables and secrets...\n"
                             "==> Starting compose dependencies...\n"
                             "==> Resolved "));
  // The count depends on the environment the test runs in; BuildEnv's own test checks it.
  EXPECT_THAT(out, HasSubstr(" env vars, running ./cmd/api --mode dev --port 8080...\n"));
  // The resolved secret value appears in neither output stream.
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("hunter2")));
  auto secret_calls = cloud().Requests("GetSecretValue");
  ASSERT_EQ(secret_calls.size(), 1u);
  // The secret is fetched once by its ARN alone, without the key suffix.
  EXPECT_EQ(secret_calls[0]["params"], json({{"SecretId", kArn}}));
}

TEST_F(RunTest, VerboseListingMasksSecretsAndEscapesControls) {
  json data = Cloud();
  // This value holds an escape sequence and a newline, to check how the verbose listing prints
  // them.
  data["task_definitions"]["api-td"]["containerDefinitions"][0]["environment"].push_back(
      {{"name", "EVIL"}, {"value", "a\x1b[2Jb\nc"}});
  StartCloud(data);
  auto r = Run({"project", "run", "-v", "-s", "api"},
               {{"GITHUB_TOKEN", "ghp-inherited"}, {"PLAIN", "shown"}});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string err = PlainText(r.err);
  EXPECT_THAT(err, HasSubstr("==> Resolved environment:\n"));
  // Both the cloud secret and the token inherited from the process are masked.
  EXPECT_THAT(err, HasSubstr("\n    DB_PASSWORD=********\n"));
  EXPECT_THAT(err, HasSubstr("\n    GITHUB_TOKEN=********\n"));
  EXPECT_THAT(err, HasSubstr("\n    MODE=web\n"));
  EXPECT_THAT(err, HasSubstr("\n    PLAIN=shown\n"));
  // The raw stream is checked, so the escapes are shown as literal text rather than as control
  // bytes.
  EXPECT_THAT(r.err, HasSubstr("\n    EVIL=a\\x1b[2Jb\\nc\n"));
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("hunter2")));
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("ghp-inherited")));
  EXPECT_THAT(PlainText(r.out), HasSubstr("running ./cmd/api --mode dev...\n"));
}

TEST_F(RunTest, AContainerNameHoldingEqualsSetsTheVariableBeforeIt) {
  json data = Cloud();
  // A variable name containing "=" is set from within the container's environment.
  data["task_definitions"]["api-td"]["containerDefinitions"][0]["environment"].push_back(
      {{"name", "A=B"}, {"value", "y"}});
  StartCloud(data);
  auto r = Run({"project", "run", "-s", "api"}, {{"A", "process"}});
  ASSERT_EQ(r.status, 0) << r.err;
  auto go = standins_.Calls("go");
  ASSERT_EQ(go.size(), 1u);
  std::vector<std::string> a;
  for (const json& entry : go[0]["environ"]) {
    if (entry.get<std::string>().starts_with("A=")) a.push_back(entry);
  }
  // The process's own A is replaced. Only the entry "A=B=y" starts with "A=", so the variable A
  // gets the value "B=y".
  EXPECT_EQ(a, std::vector<std::string>{"A=B=y"});
}

TEST_F(RunTest, AMalformedEntryEndsTheRunBeforeComposeAndTheService) {
  json data = Cloud();
  data["task_definitions"]["api-td"]["containerDefinitions"][0]["environment"].push_back(
      {{"name", 5}, {"value", "y"}});
  StartCloud(data);
  auto r = Run({"project", "run", "-s", "api"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(
      r.err,
      HasSubstr("Error: resolve env: container \"api\": environment entry 3 is malformed\n"));
  // The run stops before any docker or go call and before any secret is fetched.
  EXPECT_TRUE(standins_.Calls().empty());
  EXPECT_TRUE(cloud().Requests("GetSecretValue").empty());
}

TEST_F(RunTest, CleanWipesTheVolumesFirst) {
  auto r = Run({"project", "run", "--clean", "--service", "api"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Cleaning runs down -v first, then up without "--no-recreate".
  EXPECT_EQ(Compose(), (std::vector<json>{json({"compose", "down", "-v"}),
                                          json({"compose", "up", "-d", "--wait"})}));
  EXPECT_THAT(PlainText(r.out), HasSubstr("==> Wiping compose volumes...\n"));
}

TEST_F(RunTest, OutpostServiceTakesTheShellsCredentials) {
  // Without a compose file, the compose step is skipped entirely.
  std::filesystem::remove(project() / "compose.yaml");
  // worker has no profile, so the production environment works only because an outpost service
  // takes credentials from the shell.
  auto r = Run({"project", "run", "-s", "worker"}, {{"AWS_ACCESS_KEY_ID", kAccessKey},
                                                    {"AWS_SECRET_ACCESS_KEY", kSecretKey},
                                                    {"AWS_REGION", "ap-southeast-2"},
                                                    {"ORVO_ENV", "production"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(PlainText(r.out),
              HasSubstr("==> Loading AWS config from shell environment (outpost service)...\n"));
  // worker's run.main is used as the package, and it has no run args.
  EXPECT_EQ(standins_.Calls("go").at(0)["argv"], json({"run", "./cmd/worker"}));
  EXPECT_EQ(standins_.Calls("go").at(0)["env"]["QUEUE"], "jobs");
  EXPECT_TRUE(Compose().empty()) << "no compose file, no compose step";
  // The region comes from the shell's AWS_REGION.
  EXPECT_EQ(cloud().Requests("DescribeTaskDefinition").at(0)["region"], "ap-southeast-2");
}

TEST_F(RunTest, FailuresOfTheRun) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    testing_support::Env env;
    int go_status;
    int docker_status;
    std::string error;
    bool cloud_asked;
  };
  // Each case names the failure it expects and whether the cloud was reached. no_profile and
  // not_ecs fail before any request, while the compose and go failures happen after the
  // environment is resolved.
  for (const Case& c : {
           Case{"no_profile",
                {},
                {{"ORVO_ENV", "production"}},
                0,
                0,
                "no AWS profile configured for environment \"production\" in service \"api\"",
                false},
           Case{"not_ecs",
                {"--service", "fn"},
                {},
                0,
                0,
                "service \"fn\" not found in .orvo.yaml",
                false},
           Case{"compose_up", {}, {}, 0, 1, "compose: exit status 1", true},
           Case{"service_fails", {}, {}, 3, 0, "go run: exit status 3", true},
       }) {
    // The cloud is restarted for each case, and the exit status of each program is set for it.
    StartCloud(Cloud());
    standins_.SetStatus("go", c.go_status);
    standins_.SetStatus("docker", c.docker_status);
    std::vector<std::string> args = {"project", "run", "-s", "api"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = Run(args, c.env);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_THAT(r.err, HasSubstr("Error: " + c.error)) << c.name;
    EXPECT_EQ(!cloud().Requests().empty(), c.cloud_asked) << c.name;
  }
  // A service that cannot start fails the run too.
  std::filesystem::remove(project() / "compose.yaml");
  // With PATH pointing nowhere, go cannot be started, and the launch error ends the run.
  auto no_go = Run({"project", "run", "-s", "api"}, {{"PATH", "/usr/bin/nonexistent"}});
  EXPECT_EQ(no_go.status, 1);
  EXPECT_THAT(no_go.err, HasSubstr("Error: go run: exec: go: "));

  // With no project file, the command fails while loading the config.
  std::filesystem::remove(project() / ".orvo.yaml");
  auto missing = Run({"project", "run"});
  EXPECT_THAT(missing.err, HasSubstr("Error: failed to load config: .orvo.yaml not found in "));
}

}  // namespace
}  // namespace orvo::command::projectcmd
