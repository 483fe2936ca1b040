// `project deploy` as a user runs it: every entry at once against the fake cloud, the progress
// bars (redrawn also off a terminal), the summary and the exit status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/e2e/project_fixture.h"
#include "testing/e2e/scenario_builder.h"

namespace orvo::command::projectcmd {
namespace {

using nlohmann::json;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::ControlplaneMethod;
using testing_support::PlainText;
using testing_support::ScenarioBuilder;

// api can deploy in staging, resize splits into two regions, and bare has no ECS or Lambda config.
// prod-only has no staging profile, broken names a service the cloud lacks, and worker runs on
// outposts with no profile of its own.
constexpr const char* kProject = R"(
services:
  - name: api
    profile: {staging: api-staging}
    ecs: {cluster: prod, service: api, container: api, taskdefinition: api}
  - name: resize
    profile: {staging: fn-staging}
    lambda: {function_name: resize-fn, regions: [eu-central-1, us-east-1]}
  - name: bare
  - name: prod-only
    profile: {production: api-production}
    ecs: {cluster: prod, service: api, container: api, taskdefinition: api}
  - name: broken
    profile: {staging: api-staging}
    ecs: {cluster: prod, service: gone, container: api, taskdefinition: api}
  - name: worker
    outpost: true
    ecs: {cluster: prod, service: worker, container: worker, taskdefinition: worker}
)";

// Both task definitions start at image 1.0.0, and only prod/api and prod/worker exist as services,
// so broken's update of prod/gone fails.
json Cloud() {
  json stable = {{{{"status", "PRIMARY"}, {"desiredCount", 1}, {"runningCount", 1}}}};
  return {{"task_definitions",
           {{"api",
             {{"family", "api"},
              {"containerDefinitions", {{{"name", "api"}, {"image", "repo.example/api:1.0.0"}}}}}},
            {"worker",
             {{"family", "worker"},
              {"containerDefinitions",
               {{{"name", "worker"}, {"image", "repo.example/worker:1.0.0"}}}}}}}},
          {"services", {{"prod/api", stable}, {"prod/worker", stable}}},
          {"functions", {"resize-fn"}}};
}

class DeployTest : public ProjectTest {
 protected:
  // Every test starts from this project file and a fresh fake cloud.
  void SetUp() override {
    WriteProjectFile(kProject);
    StartCloud(Cloud());
  }
};

TEST_F(DeployTest, RefusesBeforeAnyWork) {
  struct Case {
    std::vector<std::string> args;
    testing_support::Env env;
    std::string error;
  };
  // Each case must exit 1 with its error before any work; a tag that is empty or only "v" counts
  // as no tag.
  for (const Case& c : {
           Case{{"--tag", "1.0.0"},
                {{"ORVO_ENV", "local"}},
                "invalid environment: local. Must be 'staging' or 'production'"},
           Case{{}, {}, "either --tag or --build must be specified"},
           Case{{"--tag", ""}, {}, "either --tag or --build must be specified"},
           Case{{"--tag", "v"}, {}, "either --tag or --build must be specified"},
           Case{{"--tag", "1", "--services", "nope"},
                {},
                "none of the provided services were found in the config"},
           // Off a terminal the prompt cannot ask.
           Case{{"--tag", "1"}, {}, "failed to select services: "},
       }) {
    std::vector<std::string> args = {"project", "deploy"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = Run(args, c.env);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_THAT(r.err, HasSubstr("Error: " + c.error));
  }
  // With the file gone, a bad environment still wins, showing it is checked before the file is
  // loaded.
  std::filesystem::remove(project() / ".orvo.yaml");
  auto local = Run({"project", "deploy"}, {{"ORVO_ENV", "local"}});
  EXPECT_THAT(local.err, HasSubstr("invalid environment: local")) << "checked before the file";
  auto missing = Run({"project", "deploy"});
  EXPECT_THAT(missing.err, HasSubstr("Error: failed to load config: .orvo.yaml not found in "));
  EXPECT_TRUE(cloud().Requests().empty());
  EXPECT_TRUE(standins_.Calls().empty());
}

TEST_F(DeployTest, EveryEntryAtOnceThenTheSummary) {
  WriteFile("dist/bootstrap_1.2.3_linux_arm64.zip", "PK-archive");
  // The services flag is given twice with comma-separated values, and the values add up to five
  // names.
  auto r = Run({"project", "deploy", "--tag", "v1.2.3", "--services", "api,resize", "--services",
                "bare,prod-only,broken"});
  // One failing entry makes the whole run exit 1 although the others finish.
  EXPECT_EQ(r.status, 1) << "one entry failed";
  EXPECT_THAT(r.err, EndsWith("Error: one or more deploys failed\n"));
  const std::string out = PlainText(r.out);
  // The leading "v" is dropped from the tag. The count is of selected services before the region
  // split, though six bars are drawn.
  EXPECT_THAT(out, HasSubstr("==> Deploying tag 1.2.3 to staging\n==> Processing 5 services\n"));
  // Deployed are api and both resize regions; skipped are bare and prod-only; broken failed.
  EXPECT_THAT(out, EndsWith("3 deployed, 1 failed, 2 skipped\n"));
  EXPECT_THAT(r.out, HasSubstr("\x1b[32m3 deployed\x1b[0m, \x1b[31m1 failed\x1b[0m, "
                               "\x1b[33m2 skipped\x1b[0m\n"));
  // The last frame: one line per entry, names right-aligned to the longest, each message last.
  for (const char* line :
       {"                  api ", "resize (eu-central-1) ", "   resize (us-east-1) ",
        "                 bare ", "            prod-only ", "               broken "}) {
    // Labels align to "resize (eu-central-1)" at 21 bytes; the leading newline makes each one
    // start a line.
    EXPECT_THAT(out, HasSubstr(std::string("\n") + line)) << out;
  }
  EXPECT_THAT(out, HasSubstr(" done\n"));
  EXPECT_THAT(out, HasSubstr(" no ECS or Lambda config\n"));
  EXPECT_THAT(out, HasSubstr(" no AWS profile for staging\n"));
  EXPECT_THAT(out, HasSubstr(" update service: ECS UpdateService: ServiceNotFoundException"));

  // Entries run at once, so the regions are compared as a set rather than in request order.
  auto functions = cloud().Requests("UpdateFunctionCode");
  ASSERT_EQ(functions.size(), 2u);
  std::set<std::string> regions;
  for (const json& call : functions) regions.insert(call["region"]);
  EXPECT_EQ(regions, (std::set<std::string>{"eu-central-1", "us-east-1"}));
  auto registered = cloud().Requests("RegisterTaskDefinition");
  // Both entries use task definition api, so the first request carries the api image at the new
  // tag whichever ran first.
  ASSERT_EQ(registered.size(), 2u) << "api and broken";
  EXPECT_EQ(registered[0]["params"]["containerDefinitions"][0]["image"], "repo.example/api:1.2.3");
  EXPECT_EQ(cloud().Requests("DescribeServices").size(), 1u);
}

TEST_F(DeployTest, AllSucceedingEndsWithSuccess) {
  // -t is the short form of --tag.
  auto r = Run({"project", "deploy", "-t", "2.0.0", "--services", "api", "--force-new-deployment"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(PlainText(r.out), EndsWith("1 deployed\n"));
  auto updates = cloud().Requests("UpdateService");
  ASSERT_EQ(updates.size(), 1u);
  // The flag reaches the UpdateService request.
  EXPECT_EQ(updates[0]["params"]["forceNewDeployment"], true);
}

TEST_F(DeployTest, DryRunWithABuildTakesTheBuiltVersion) {
  testing_support::WriteFile(project() / "dist" / "metadata.json", R"({"version": "v3.1.0"})");
  WriteFile("dist/bootstrap_3.1.0_linux_arm64.zip", "PK");
  // --build wins over --tag: the version comes from the build's metadata, so 9.9.9 is never used.
  auto r = Run(
      {"project", "deploy", "--build", "--tag", "9.9.9", "--dry-run", "--services", "api,resize"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string out = PlainText(r.out);
  EXPECT_THAT(out, HasSubstr("==> Build successful, built tag: v3.1.0\n"
                             "==> Performing dry run deployment of tag 3.1.0 to staging\n"
                             "==> Processing 2 services\n"));
  // Two services become three deployed entries since resize splits by region; the dry run still
  // counts them as deployed while sending no writes.
  EXPECT_THAT(out, EndsWith("3 deployed\n"));
  auto builds = standins_.Calls("goreleaser");
  ASSERT_EQ(builds.size(), 1u);
  EXPECT_EQ(builds[0]["cwd"], project().string()) << "the project directory, not the repository";
  EXPECT_TRUE(cloud().Requests("RegisterTaskDefinition").empty());
  EXPECT_TRUE(cloud().Requests("UpdateService").empty());
  EXPECT_TRUE(cloud().Requests("UpdateFunctionCode").empty());
}

// The control-plane method that lists outposts.
const std::string kOutpostList = ControlplaneMethod("OutpostService/List");

class DeployOutpostsTest : public DeployTest {
 protected:
  // The platform lists `outposts`.
  void StartOutposts(const json& outposts) {
    // The platform answers that listing with `outposts`.
    StartPlatform(ScenarioBuilder().Answer(kOutpostList, outposts).Json());
  }
};

TEST_F(DeployOutpostsTest, OneEntryPerChosenTargetWithItsProfile) {
  StartOutposts({{"outposts", {{{"id", "op1"}}, {{"id", "op2"}}}}});
  // op9 is no known target and is dropped, and op1 is known but not named, so worker runs only on
  // op2.
  auto r = Run(
      {"project", "deploy", "--tag", "1.0.1", "--services", "worker,api", "--outposts", "op2,op9"},
      ClientCredentials());
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string out = PlainText(r.out);
  EXPECT_THAT(out, HasSubstr("==> Processing 2 services\n"));
  // api is padded to the 12 bytes of "op2 (worker)", and the bar's first cell follows the label's
  // blank.
  EXPECT_THAT(out, HasSubstr("         api █"));
  EXPECT_THAT(out, HasSubstr("op2 (worker) █"));
  EXPECT_THAT(out, Not(HasSubstr("op1 (worker)")));
  EXPECT_THAT(out, EndsWith("2 deployed\n"));
  std::set<std::string> regions;
  for (const json& call : cloud().Requests("UpdateService")) regions.insert(call["region"]);
  // The two UpdateService requests land in these two regions; the set is used because their order
  // varies.
  EXPECT_EQ(regions, (std::set<std::string>{"eu-central-1", "us-west-2"})) << "profile op2";
  // The platform is asked only for the listing.
  EXPECT_EQ(platform().Methods(), std::vector<std::string>{kOutpostList});
}

TEST_F(DeployOutpostsTest, TargetsMustBeLabels) {
  // An id that is not a DNS label fails the fetch, and the run stops before any cloud request.
  StartOutposts({{"outposts", {{{"id", "op1"}}, {{"id", "../etc"}}}}});
  auto r = Run({"project", "deploy", "--tag", "1", "--services", "worker", "--outposts", "all"},
               ClientCredentials());
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Error: failed to fetch outpost targets: invalid outpost id "
                               "\"../etc\": not a DNS label"));
  EXPECT_TRUE(cloud().Requests().empty());
}

TEST_F(DeployOutpostsTest, NoTargets) {
  // An empty answer lists no targets, so the notice prints and the "all" flag matches nothing.
  StartOutposts(json::object());
  auto r = Run({"project", "deploy", "--tag", "1", "--services", "worker", "--outposts", "all"},
               ClientCredentials());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(PlainText(r.out), "No outpost targets found for the current environment.\n");
  EXPECT_THAT(r.err, HasSubstr("none of the provided outpost targets were found"));
  // Without an outpost service the control plane is not asked.
  auto plain = Run({"project", "deploy", "--tag", "1", "--services", "bare", "--outposts", "x"},
                   ClientCredentials());
  EXPECT_EQ(plain.status, 0) << plain.err;
  // The second run has no outpost service, so the count stays at the first run's one listing.
  EXPECT_EQ(platform().Methods().size(), 1u);
}

}  // namespace
}  // namespace orvo::command::projectcmd
