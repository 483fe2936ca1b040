// The instance commands' prompts in a real terminal: orvo runs in a tmux pane against the fake
// platform, keys are sent as a user types them, and the screen and the calls are read back.
#include <gtest/gtest.h>

#include <memory>

#include "testing/e2e/instance_fixture.h"
#include "testing/termdemo/tmux.h"

namespace orvo::command::instancecmd {
namespace {

using orvo::testing::ShellQuote;
using orvo::testing::Tmux;

class InstancePaneTest : public InstanceCommandTest {
 protected:
  // Runs orvo with `args` in a pane as the operator on a colour terminal; the pane shows
  // "exit=<status>" once it ended.
  void Open(const Strings& args) {
    Env env = Operator();
    env["HOME"] = home().path().string();
    env["TERM"] = "xterm-256color";
    std::string command = "env -i";
    for (const auto& [name, value] : env) {
      if (value) command += " " + ShellQuote(name + "=" + *value);
    }
    command += " " + ShellQuote(ORVO_BINARY);
    for (const std::string& arg : args) command += " " + ShellQuote(arg);
    pane_ = std::make_unique<Tmux>(command + "; echo exit=$?; exec sleep 3600", 100, 30);
  }

  // Waits for `text`, then types `keys`.
  void Answer(const std::string& text, const Strings& keys) {
    ASSERT_TRUE(pane_->WaitFor(text)) << "never shown: " << text << "\n" << pane_->Capture();
    pane_->SendKeys(keys);
  }

  // Waits for the end; the screen then.
  std::string Ended(const std::string& status) {
    EXPECT_TRUE(pane_->WaitFor("exit=" + status)) << pane_->Capture();
    return pane_->Capture();
  }

  std::unique_ptr<Tmux> pane_;
};

TEST_F(InstancePaneTest, CreateAsksEverythingInOrder) {
  const std::string created = ControlplaneMethod("InstanceService/CreateWithQbdAccount");
  Start({{ControlplaneMethod("InstanceService/IsNameAvailable"),
          {{"response", {{"isAvailable", true}}}}},
         {created, {{"response", {{"instanceId", "inst-new"}}}}}});
  Open({"instance", "create"});
  Answer("Instance Name", {"-l", "shop-b"});
  Answer("shop-b", {"Enter"});
  Answer("Select a version...", {});
  Answer("ver-new", {"Enter"});
  Answer("Owner", {"-l", "ops"});
  Answer("ops", {"Enter"});
  // The plan is asked with nothing chosen: the cursor starts on the first plan.
  Answer("Select plan type", {"Down", "Enter"});
  Answer("Email", {"-l", "owner@shop.example"});
  Answer("owner@shop.example", {"Enter"});
  // On a terminal the region is asked even though its flag has a default.
  Answer("Select region", {"Down", "Enter"});
  std::string screen = Ended("0");
  EXPECT_NE(screen.find("Instance creation of shop-b successfully started!"), std::string::npos)
      << screen;
  EXPECT_EQ(platform().Requests(created), (std::vector<json>{json{{"instanceName", "shop-b"},
                                                                  {"email", "owner@shop.example"},
                                                                  {"version", "ver-new"},
                                                                  {"tags", {"v2"}},
                                                                  {"planType", "PLAN_TYPE_BOUGH"},
                                                                  {"owner", "ops"},
                                                                  {"region", "REGION_US"}}}));
}

class InstanceDomainPaneTest : public InstancePaneTest {
 protected:
  void SetUp() override {
    Start({{OutpostMethod("InstanceService/Get"),
            {{"response",
              {{"customDomains",
                {{{"domain", "shop-a.stellarch.example"}},
                 {{"domain", "www.shop.example"}},
                 {{"domain", "shop.example"}}}}}}}}});
    Open({"instance", "disconnect-domain", "--instance-id", kInstanceId});
    ASSERT_TRUE(pane_->WaitFor("Select domain to disconnect")) << pane_->Capture();
  }
};

TEST_F(InstanceDomainPaneTest, OffersTheCustomDomainsAndUnassignsTheChosenOne) {
  std::string screen = pane_->Capture();
  EXPECT_NE(screen.find("www.shop.example"), std::string::npos) << screen;
  EXPECT_LT(screen.find("www.shop.example"), screen.find("shop.example\n")) << screen;
  EXPECT_EQ(screen.find("shop-a.stellarch.example"), std::string::npos) << screen;
  pane_->SendKeys({"Down", "Enter"});
  screen = Ended("0");
  EXPECT_NE(screen.find("Disconnect successful."), std::string::npos) << screen;
  EXPECT_EQ(platform().Requests(OutpostMethod("InstanceDomainService/Unassign")),
            (std::vector<json>{json{{"instanceId", kInstanceId}, {"domain", "shop.example"}}}));
}

TEST_F(InstanceDomainPaneTest, LeavingThePromptSelectsNothing) {
  pane_->SendKeys({"C-c"});
  std::string screen = Ended("1");
  EXPECT_NE(screen.find("Error: no domain selected"), std::string::npos) << screen;
  EXPECT_EQ(Actions(), Strings{OutpostMethod("InstanceService/Get")});
}

TEST_F(InstancePaneTest, SetTagsTicksTheInstancesKnownTags) {
  const std::string set_tags = ControlplaneMethod("InstanceService/SetTags");
  Start();
  Open({"instance", "set-tags", "--instance-id", kInstanceId});
  Answer("Select tags to set for the instance", {});
  // The record's tags are "v2" and "custom": only "v2" is a choice. Confirm it unchanged.
  pane_->SendKeys({"Enter"});
  std::string screen = Ended("0");
  EXPECT_NE(screen.find("Successfully set tags for instance"), std::string::npos) << screen;
  EXPECT_EQ(platform().Requests(set_tags),
            (std::vector<json>{json{{"instanceId", kInstanceId}, {"tags", {"v2"}}}}));
}

TEST_F(InstancePaneTest, SetTagsAsksBeforeRemovingEveryTag) {
  const std::string set_tags = ControlplaneMethod("InstanceService/SetTags");
  struct Case {
    std::string answer;
    std::string status;
    std::string shown;
    std::vector<json> requests;
  };
  const Case cases[] = {
      {"y", "0", "Successfully set tags for instance", {json{{"instanceId", kInstanceId}}}},
      {"n", "1", "Error: operation cancelled by user", {}},
  };
  for (const Case& c : cases) {
    Start();
    // The flag's list replaces the record's tags as the preselection.
    Open({"instance", "set-tags", "--instance-id", kInstanceId, "--tags", "ci"});
    Answer("Select tags to set for the instance", {"Space", "Enter"});
    Answer("This will remove all tags from the instance", {c.answer});
    std::string screen = Ended(c.status);
    EXPECT_NE(screen.find(c.shown), std::string::npos) << screen;
    EXPECT_EQ(platform().Requests(set_tags), c.requests) << c.answer;
  }
}

TEST_F(InstancePaneTest, DeleteAsksBeforeRemovingMetadata) {
  const std::string remove = ControlplaneMethod("InstanceService/Delete");
  struct Case {
    Strings keys;
    std::string shown;
    std::vector<json> requests;
  };
  const Case cases[] = {
      {{"y"},
       "Deletion successful.",
       {json{{"instanceId", kInstanceId}, {"removeMetadata", true}}}},
      // The question starts at no.
      {{"Enter"}, "Aborting deletion due to user confirmation.", {}},
  };
  for (const Case& c : cases) {
    Start();
    Open({"instance", "delete", "--instance-id", kInstanceId, "--remove-metadata"});
    Answer("Removing metadata from DynamoDB is not recommended", c.keys);
    std::string screen = Ended("0");
    EXPECT_NE(screen.find(c.shown), std::string::npos) << screen;
    EXPECT_EQ(platform().Requests(remove), c.requests) << c.shown;
  }
}

}  // namespace
}  // namespace orvo::command::instancecmd
