// The deploy display and the interrupt of a local run in a real terminal: orvo runs in a tmux
// pane with the fake cloud and the recording stand-ins.
#include "testing/termdemo/tmux.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "testing/e2e/project_fixture.h"

namespace orvo::command::projectcmd {
namespace {

using nlohmann::json;
using orvo::testing::ShellQuote;
using orvo::testing::Tmux;
using ::testing::HasSubstr;

class ProjectPane : public ProjectTest {
 protected:
  // Runs orvo with `args` in the project directory; the pane shows its end as "exit=<status>".
  void Start(const std::vector<std::string>& args) {
    std::string command = "cd " + ShellQuote(project().string()) + " && env";
    for (const auto& [name, value] : Settings()) command += " " + name + "=" + ShellQuote(*value);
    command += " " + std::string(ORVO_BINARY);
    for (const std::string& arg : args) command += " " + ShellQuote(arg);
    command += "; echo exit=$?; exec sleep 3600";
    tmux_ = std::make_unique<Tmux>(command, 120, 30);
  }

  std::unique_ptr<Tmux> tmux_;
};

TEST_F(ProjectPane, DeployBarsRedrawInPlace) {
  WriteProjectFile(R"(
services:
  - {name: api, profile: {staging: api-staging}, ecs: {cluster: prod, service: api, container: api, taskdefinition: api}}
  - {name: resize, profile: {staging: fn-staging}, lambda: {function_name: resize-fn, regions: [eu-central-1]}}
  - {name: bare}
)");
  StartCloud(
      {{"task_definitions",
        {{"api",
          {{"family", "api"},
           {"containerDefinitions", {{{"name", "api"}, {"image", "repo/api:1"}}}}}}}},
       {"services",
        {{"prod/api", {{{{"status", "PRIMARY"}, {"desiredCount", 1}, {"runningCount", 1}}}}}}},
       {"functions", {"resize-fn"}}});
  Start({"project", "deploy", "--tag", "2.0.0", "--services", "all"});
  ASSERT_TRUE(tmux_->WaitFor("exit=1")) << tmux_->Capture();
  const std::string screen = tmux_->Capture();
  // One line per bar, each drawn once at its place, then the summary.
  EXPECT_THAT(screen, HasSubstr("==> Processing 3 services\n"
                                "                  api ████████████████████████████████████████ "));
  EXPECT_THAT(screen, HasSubstr(" done\nresize (eu-central-1) ██"));
  EXPECT_THAT(screen, HasSubstr("                 bare ████████████████████████████████████████ "
                                "0s no ECS or Lambda config\n"));
  EXPECT_THAT(screen, HasSubstr("\n1 deployed, 1 failed, 1 skipped\n"));
  EXPECT_THAT(screen, HasSubstr("read zip: open "));
  // A message wider than the pane is cut, so no piece of an earlier frame is left behind.
  EXPECT_THAT(screen, ::testing::Not(HasSubstr("starting...")));
  // The colours of the outcomes: green, red and yellow cells.
  const std::string colours = tmux_->Capture(true);
  for (const char* colour : {"\x1b[32m█", "\x1b[31m█", "\x1b[33m█"}) {
    EXPECT_THAT(colours, HasSubstr(colour));
  }
}

TEST_F(ProjectPane, CtrlCStopsTheServiceAndTheRunGoesOn) {
  WriteProjectFile(R"(
services:
  - {name: api, profile: {staging: api-staging}, ecs: {container: api, taskdefinition: api}}
)");
  WriteFile("main.go", "package main\n");
  WriteFile("compose.yaml", "services: {}\n");
  StartCloud({{"task_definitions",
               {{"api", {{"family", "api"}, {"containerDefinitions", {{{"name", "api"}}}}}}}}});
  standins_.WaitForSignal("go");
  Start({"project", "run"});
  ASSERT_TRUE(tmux_->WaitFor("running . ...")) << tmux_->Capture();
  for (int i = 0; i < 2000 && !standins_.Started("go"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(standins_.Started("go"));
  tmux_->SendKeys({"C-c"});
  ASSERT_TRUE(tmux_->WaitFor("Stop compose services?")) << tmux_->Capture();
  EXPECT_EQ(standins_.Signal("go"), "SIGINT") << "the service has the terminal's signals";
  tmux_->SendKeys({"y"});
  ASSERT_TRUE(tmux_->WaitFor("exit=0")) << tmux_->Capture();
  EXPECT_THAT(tmux_->Capture(), HasSubstr("==> Stopping compose services..."));
  std::vector<json> compose;
  for (const json& call : standins_.Calls("docker")) compose.push_back(call["argv"]);
  EXPECT_EQ(compose, (std::vector<json>{json({"compose", "up", "-d", "--wait", "--no-recreate"}),
                                        json({"compose", "stop"})}));
}

}  // namespace
}  // namespace orvo::command::projectcmd
