// `set-tags` of the cluster groups in a real terminal: the tag choice with its preselection,
// driven through tmux against the fake platform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "testing/e2e/orvo_pane.h"
#include "testing/e2e/orvo_test.h"
#include "testing/e2e/scenario_builder.h"

namespace orvo::command::clustercmd {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kSearch = testing_support::ControlplaneMethod("DatabaseService/Search");
const std::string kGet = testing_support::OutpostMethod("DatabaseService/Get");
const std::string kSetTags = testing_support::OutpostMethod("DatabaseService/SetTags");

class SetTagsPane : public testing_support::OrvoTest {
 protected:
  // Database d-1 on outpost eu1, whose outpost record is tagged ci and general-purpose.
  SetTagsPane() {
    StartPlatform(json{
        {"methods",
         {{kSearch, {{"response", {{"databases", {{{"id", "d-1"}, {"outpostId", "eu1"}}}}}}}},
          {kGet,
           {{"response", {{"database", {{"id", "d-1"}, {"tags", {"ci", "general-purpose"}}}}}}}}}}}
                      .dump());
  }

  // orvo with `args` in a pane, waiting at the tag choice.
  void Start(const std::string& args) {
    pane_ = StartOrvoInPane(testing_support::Words("database set-tags --id d-1 " + args),
                            ClientCredentials());
    ASSERT_TRUE(pane_->tmux().WaitFor("Select tags for the cluster:")) << pane_->tmux().Capture();
  }
  // The tags sent, once orvo ended with `status`.
  json Sent(int status = 0) {
    EXPECT_EQ(pane_->Wait(), status) << pane_->tmux().Capture();
    std::vector<json> sent = platform().Requests(kSetTags);
    if (sent.size() != 1) return nullptr;
    return sent[0].value("tags", json::array());
  }

  std::unique_ptr<testing_support::OrvoPane> pane_;
};

TEST_F(SetTagsPane, TheClustersKnownTagsStartTickedAndOthersAreDropped) {
  Start("");
  std::string screen = pane_->tmux().Capture();
  EXPECT_THAT(screen, HasSubstr("[ ] developer-sandbox"));
  EXPECT_THAT(screen, HasSubstr("[x] general-purpose"));
  EXPECT_THAT(screen, Not(HasSubstr("ci")));
  pane_->tmux().SendKeys({"Enter"});
  EXPECT_EQ(Sent(), json({"general-purpose"}));
  EXPECT_THAT(pane_->Stdout(), HasSubstr("Tags for d-1 set to: general-purpose"));
}

TEST_F(SetTagsPane, GivenTagsReplaceThePreselection) {
  Start("--tags ci");
  EXPECT_THAT(pane_->tmux().Capture(), HasSubstr("[ ] general-purpose"));
  pane_->tmux().SendKeys({"Space", "Enter"});  // ticks the first option
  EXPECT_EQ(Sent(), json({"developer-sandbox"}));
}

TEST_F(SetTagsPane, UntickingEverythingSendsAnEmptyList) {
  Start("");
  pane_->tmux().SendKeys({"Down", "Space", "Enter"});
  EXPECT_EQ(Sent(), json::array());
  EXPECT_THAT(pane_->Stdout(), HasSubstr("Tags for d-1 set to: "));
}

TEST_F(SetTagsPane, LeavingTheChoiceSendsNothing) {
  Start("");
  pane_->tmux().SendKeys({"C-c"});
  EXPECT_EQ(Sent(1), nullptr);
  EXPECT_THAT(pane_->tmux().Capture(), HasSubstr("Error: user aborted"));
}

}  // namespace
}  // namespace orvo::command::clustercmd
