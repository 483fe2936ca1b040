// The deploy of one entry against testing/fakeaws, which checks every signature with the
// vendor's own signer and answers the stability polls from a sequence.
#include "internal/command/project/deploy_entry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "testing/fakeaws/fakeaws.h"
#include "testing/matchers/error_text.h"
#include "testing/process/files.h"

namespace orvo::command::projectcmd {
namespace {

using nlohmann::json;
using ::orvo::testing_support::ThrowsErrorText;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// One element of a service's deployments list, as the describe call returns it.
json Deployment(const char* status, int desired, int running) {
  return {{"status", status}, {"desiredCount", desired}, {"runningCount", running}};
}

// A definition with two containers: only the second, named api, takes the given image. It also
// carries fields the registration must copy (cpu, memory, compatibilities) and fields it must drop
// (revision, status, taskDefinitionArn).
json Definition(const std::string& image) {
  return {
      {"family", "api"},
      {"taskDefinitionArn", "arn:aws:ecs:eu-central-1:123456789012:task-definition/api:7"},
      {"containerDefinitions",
       {{{"name", "sidecar"}, {"image", "repo/sidecar:9"}}, {{"name", "api"}, {"image", image}}}},
      {"cpu", "256"},
      {"memory", "512"},
      {"networkMode", "awsvpc"},
      {"executionRoleArn", "arn:aws:iam::123456789012:role/exec"},
      {"compatibilities", {"EC2", "FARGATE"}},
      {"requiresCompatibilities", {"FARGATE"}},
      {"revision", 7},
      {"status", "ACTIVE"}};
}

// Points the AWS config, credentials and endpoint variables at files and a fake per test; TearDown
// clears all three.
class DeployEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::WriteFile(dir_ / "config",
                               "[profile api-staging]\nregion = eu-central-1\n"
                               "[profile fn-staging]\nregion = us-east-1\n");
    testing_support::WriteFile(dir_ / "credentials",
                               "[api-staging]\naws_access_key_id = AKIDPROJECT\n"
                               "aws_secret_access_key = project-secret\n"
                               "[fn-staging]\naws_access_key_id = AKIDPROJECT\n"
                               "aws_secret_access_key = project-secret\n");
    setenv("AWS_CONFIG_FILE", (dir_ / "config").c_str(), 1);
    setenv("AWS_SHARED_CREDENTIALS_FILE", (dir_ / "credentials").c_str(), 1);
    setenv("AWS_ENDPOINT_URL", fake_.url().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("AWS_CONFIG_FILE");
    unsetenv("AWS_SHARED_CREDENTIALS_FILE");
    unsetenv("AWS_ENDPOINT_URL");
  }

  // Deploys `entry` with the test's parameters; its status and bar tell the outcome.
  ui::term::BarState Deploy(const ServiceConfig& entry, DeployParams params = {}) {
    if (params.env.empty()) params.env = "staging";
    if (params.tag.empty()) params.tag = "1.2.3";
    params.project_dir = dir_.path();
    // A 1.5 s deadline and 20 ms polls keep the timeout case short and give the "timed out after
    // 1.5s" text.
    params.wait = {std::chrono::milliseconds(1500), std::chrono::milliseconds(20)};
    ui::term::Progress display({});
    // The bar is sized for the entry's kind, so a finished deploy reads as completed.
    ui::term::Bar& bar = display.AddBar(entry.lambda ? kLambdaSteps : kEcsSteps, {});
    DeployEntry(entry, params, status_, bar, {});
    return bar.State();
  }

  // Cluster prod with the given service. The fake knows prod/api and prod/idle, so any other name
  // is missing.
  static ServiceConfig Api(std::string service = "api") {
    return {.name = "api",
            .profile = {{"staging", "api-staging"}},
            .ecs = EcsServiceConfig{"prod", std::move(service), "api", "api", "-arm"}};
  }

  testing_support::ScratchDir dir_;
  // prod/api answers its polls in order: first the new deployment at 0/2 beside an old one running
  // 2, then a single deployment at 2/2. prod/idle wants 0 tasks and so never stabilises.
  fakeaws::FakeAws fake_{
      {{"keys", {{"AKIDPROJECT", {{"secret", "project-secret"}}}}},
       {"task_definitions",
        {{"api", Definition("123456789012.dkr.ecr.eu-central-1.amazonaws.com/api:1.0.0-arm")}}},
       {"services",
        {{"prod/api",
          {{Deployment("PRIMARY", 2, 0), Deployment("ACTIVE", 2, 2)},
           {Deployment("PRIMARY", 2, 2)}}},
         {"prod/idle", {{Deployment("PRIMARY", 0, 0)}}}}},
       {"functions", {"resize-fn"}}}};
  DeployStatus status_;
};

TEST_F(DeployEntryTest, ServiceGetsANewRevisionAndBecomesStable) {
  DeployParams params;
  params.force = true;
  ui::term::BarState bar = Deploy(Api(), params);
  EXPECT_EQ(status_.GetOutcome(), DeployOutcome::kDeployed) << status_.Get();
  EXPECT_EQ(status_.Get(), "done");
  EXPECT_TRUE(bar.completed);
  EXPECT_EQ(bar.current, kEcsSteps);

  auto registered = fake_.Requests("RegisterTaskDefinition");
  ASSERT_EQ(registered.size(), 1u);
  const json& request = registered[0]["params"];
  EXPECT_EQ(request["family"], "api");
  // Only the container named api gets the new tag; the sidecar keeps its image.
  EXPECT_EQ(request["containerDefinitions"][1]["image"],
            "123456789012.dkr.ecr.eu-central-1.amazonaws.com/api:1.2.3-arm");
  EXPECT_EQ(request["containerDefinitions"][0]["image"], "repo/sidecar:9");
  // Taken from compatibilities, not from the described requiresCompatibilities ["FARGATE"].
  EXPECT_EQ(request["requiresCompatibilities"], json({"EC2", "FARGATE"}));
  EXPECT_EQ(request["cpu"], "256");
  EXPECT_FALSE(request.contains("revision"));
  EXPECT_FALSE(request.contains("taskDefinitionArn"));
  EXPECT_EQ(registered[0]["region"], "eu-central-1");

  auto updates = fake_.Requests("UpdateService");
  ASSERT_EQ(updates.size(), 1u);
  // The update names the revision the fake returned for this first registration.
  EXPECT_EQ(
      updates[0]["params"],
      json({{"cluster", "prod"},
            {"service", "api"},
            {"forceNewDeployment", true},
            {"taskDefinition", "arn:aws:ecs:eu-central-1:123456789012:task-definition/api:1"}}));
  // The first poll still sees the draining deployment, and the second is stable.
  EXPECT_EQ(fake_.Requests("DescribeServices").size(), 2u) << "polled until the old tasks went";
}

TEST_F(DeployEntryTest, EntriesADeployDoesNotReadGoBackUnchanged) {
  // A nameless variable, one without a value and a name holding "=": a local run reads them, a
  // deploy only carries them.
  const json environment = {
      {{"value", "1"}}, {{"name", "EMPTY"}}, {{"name", "A=B"}, {"value", "y"}}};
  const json secrets = {{{"name", "S"}, {"valueFrom", "arn:aws:ssm:eu-central-1:1:parameter/s"}}};
  json definition = Definition("123456789012.dkr.ecr.eu-central-1.amazonaws.com/api:1.0.0-arm");
  definition["containerDefinitions"][1]["environment"] = environment;
  definition["containerDefinitions"][1]["secrets"] = secrets;
  // The sidecar's nameless variable must pass through untouched as well.
  definition["containerDefinitions"][0]["environment"] = {{{"value", "sidecar"}}};
  fakeaws::FakeAws fake({{"keys", {{"AKIDPROJECT", {{"secret", "project-secret"}}}}},
                         {"task_definitions", {{"api", definition}}},
                         {"services", {{"prod/api", {{Deployment("PRIMARY", 1, 1)}}}}}});
  // Points the client at this test's own fake until TearDown clears the variable.
  setenv("AWS_ENDPOINT_URL", fake.url().c_str(), 1);
  Deploy(Api());
  EXPECT_EQ(status_.GetOutcome(), DeployOutcome::kDeployed) << status_.Get();
  auto registered = fake.Requests("RegisterTaskDefinition");
  ASSERT_EQ(registered.size(), 1u);
  const json& containers = registered[0]["params"]["containerDefinitions"];
  EXPECT_EQ(containers[1]["environment"], environment);
  EXPECT_EQ(containers[1]["secrets"], secrets);
  EXPECT_EQ(containers[0]["environment"], definition["containerDefinitions"][0]["environment"]);
}

TEST_F(DeployEntryTest, ImagesThatCannotTakeTheTag) {
  // A registry port gives a second colon, the second image has no tag, and the third is a digest.
  for (const char* image : {"registry.example:5000/api:1.0.0", "registry.example/api",
                            "registry.example/api@sha256:0123abcd"}) {
    fakeaws::FakeAws fake({{"keys", {{"AKIDPROJECT", {{"secret", "project-secret"}}}}},
                           {"task_definitions", {{"api", Definition(image)}}}});
    setenv("AWS_ENDPOINT_URL", fake.url().c_str(), 1);
    status_.Done();
    ui::term::BarState bar = Deploy(Api());
    EXPECT_EQ(status_.GetOutcome(), DeployOutcome::kFailed) << image;
    EXPECT_EQ(status_.Get(), std::string("unexpected image format: ") + image);
    // Config and describe finished; the failure came at the image step.
    EXPECT_EQ(bar.current, 2) << "stopped after the description";
    EXPECT_FALSE(bar.completed);
    EXPECT_TRUE(fake.Requests("RegisterTaskDefinition").empty());
  }
}

TEST_F(DeployEntryTest, NothingToRegisterStillUpdatesTheService) {
  ServiceConfig up_to_date = Api();
  DeployParams params;
  params.tag = "1.0.0";  // the image has it already
  // changed stays false in both deploys: the image already ends in 1.0.0-arm, or no container has
  // the name.
  Deploy(up_to_date, params);
  ServiceConfig no_container = Api();
  no_container.ecs->container = "missing";
  Deploy(no_container);
  EXPECT_EQ(status_.GetOutcome(), DeployOutcome::kDeployed) << status_.Get();
  EXPECT_TRUE(fake_.Requests("RegisterTaskDefinition").empty());
  auto updates = fake_.Requests("UpdateService");
  ASSERT_EQ(updates.size(), 2u);
  // With nothing registered, neither update names a task definition.
  for (const json& update : updates) EXPECT_FALSE(update["params"].contains("taskDefinition"));
}

TEST_F(DeployEntryTest, DryRunTouchesNothing) {
  DeployParams params;
  params.dry_run = true;
  ui::term::BarState bar = Deploy(Api(), params);
  EXPECT_EQ(status_.Get(), "done");
  EXPECT_TRUE(bar.completed);
  EXPECT_TRUE(fake_.Requests("RegisterTaskDefinition").empty());
  EXPECT_TRUE(fake_.Requests("UpdateService").empty());
  // A dry run still describes the definition once.
  EXPECT_EQ(fake_.Requests("DescribeTaskDefinition").size(), 1u);
}

TEST_F(DeployEntryTest, FailuresStayInTheEntry) {
  struct Case {
    ServiceConfig entry;
    std::string message;
    DeployOutcome outcome;
    int64_t steps;
  };
  ServiceConfig no_profile = Api();
  no_profile.profile = {{"production", "api-prod"}};
  ServiceConfig unknown_profile = Api();
  unknown_profile.profile = {{"staging", "nobody"}};
  ServiceConfig missing_definition = Api();
  missing_definition.ecs->task_definition = "gone";
  // Steps reached per case: a skip fills to 6. An unknown profile fails at config load (0), and a
  // missing definition fails after config (1). A missing service fails at the update after four
  // steps, and the idle service times out after five.
  for (const Case& c : {
           Case{no_profile, "no AWS profile for staging", DeployOutcome::kSkipped, kEcsSteps},
           Case{ServiceConfig{.name = "bare"}, "no ECS or Lambda config", DeployOutcome::kSkipped,
                kEcsSteps},
           Case{unknown_profile, "load AWS config: ", DeployOutcome::kFailed, 0},
           Case{missing_definition,
                "describe task definition: ECS DescribeTaskDefinition: ClientException",
                DeployOutcome::kFailed, 1},
           Case{Api("missing"), "update service: ECS UpdateService: ServiceNotFoundException",
                DeployOutcome::kFailed, 4},
           Case{Api("idle"), "stabilization: timed out after 1.5s", DeployOutcome::kFailed, 5},
       }) {
    ui::term::BarState bar = Deploy(c.entry);
    EXPECT_EQ(status_.GetOutcome(), c.outcome) << c.message;
    EXPECT_THAT(status_.Get(), StartsWith(c.message));
    EXPECT_EQ(bar.current, c.steps) << c.message;
  }
}

TEST_F(DeployEntryTest, StabilityMessages) {
  // Uses the fixture's fake. Its first poll shows a rollout, the second is stable, and the status
  // keeps the last text.
  aws::Ecs ecs(aws::LoadDefaultConfig({.profile = std::string("api-staging")}));
  DeployStatus status;
  WaitForStable(ecs, "prod", "api", status, {std::chrono::seconds(5), std::chrono::milliseconds(1)},
                {});
  EXPECT_EQ(status.Get(), "stabilizing: 2/2 tasks running");
  fakeaws::FakeAws fake(
      {{"keys", {{"AKIDPROJECT", {{"secret", "project-secret"}}}}},
       {"services", {{"prod/api", {{Deployment("PRIMARY", 3, 1), Deployment("ACTIVE", 3, 2)}}}}}});
  setenv("AWS_ENDPOINT_URL", fake.url().c_str(), 1);
  aws::Ecs rolling(aws::LoadDefaultConfig({.profile = std::string("api-staging")}));
  std::stop_source stop;
  // The default wait (300 s deadline, 15 s pauses) means only this stop ends the wait.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop.request_stop();
  });
  EXPECT_THAT([&] { WaitForStable(rolling, "prod", "api", status, {}, stop.get_token()); },
              ThrowsErrorText("context canceled"));
  stopper.join();
  // The status keeps the text of the one poll made before the stop.
  EXPECT_EQ(status.Get(), "rolling out: 1/3 new, 2 old draining");
  // An unknown service makes the describe return nothing, which throws on the first poll.
  EXPECT_THAT([&] { WaitForStable(rolling, "prod", "other", status, {}, {}); },
              ThrowsErrorText("service other not found"));
}

TEST_F(DeployEntryTest, FunctionGetsTheArchiveOfItsRegion) {
  // The archive's 6 bytes, "PK-arm", are checked as the uploaded size below.
  testing_support::WriteFile(dir_ / "dist" / "bootstrap_1.2.3_linux_arm64.zip", "PK-arm");
  // The region comes from regions[0], eu-west-1, not from the profile's us-east-1.
  ServiceConfig fn{.name = "resize (eu-west-1)",
                   .profile = {{"staging", "fn-staging"}},
                   .lambda = LambdaConfig{"resize-fn", {"eu-west-1"}, ""}};
  ui::term::BarState bar = Deploy(fn);
  EXPECT_EQ(status_.Get(), "done");
  EXPECT_TRUE(bar.completed);
  auto updates = fake_.Requests("UpdateFunctionCode");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]["params"]["ZipFile"]["size"], 6);
  EXPECT_EQ(updates[0]["region"], "eu-west-1");

  // The amd64 archive does not exist, so the read fails after only the config step.
  fn.lambda->arch = "amd64";
  bar = Deploy(fn);
  EXPECT_EQ(status_.GetOutcome(), DeployOutcome::kFailed);
  EXPECT_THAT(status_.Get(), StartsWith("read zip: open "));
  EXPECT_THAT(status_.Get(), HasSubstr("bootstrap_1.2.3_linux_amd64.zip"));
  EXPECT_EQ(bar.current, 1);

  // No regions fails before the profile is even looked up.
  fn.lambda->regions.clear();
  Deploy(fn);
  EXPECT_EQ(status_.GetOutcome(), DeployOutcome::kFailed);
  EXPECT_EQ(status_.Get(), "lambda config of function \"resize-fn\" lists no regions");
}

// Each shape: minutes with zero seconds, plain seconds, hours, a fraction, and sub-second
// milliseconds.
TEST(DurationText, GoNotation) {
  using std::chrono::milliseconds;
  EXPECT_EQ(DurationText(std::chrono::seconds(300)), "5m0s");
  EXPECT_EQ(DurationText(std::chrono::seconds(15)), "15s");
  EXPECT_EQ(DurationText(std::chrono::seconds(3605)), "1h0m5s");
  EXPECT_EQ(DurationText(milliseconds(1500)), "1.5s");
  EXPECT_EQ(DurationText(milliseconds(250)), "250ms");
}

}  // namespace
}  // namespace orvo::command::projectcmd
