// `orvo rollout update-tags` in a real terminal: the tag multi-select with its preselection,
// driven through tmux against the fake platform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "testing/e2e/orvo_pane.h"
#include "testing/e2e/orvo_test.h"
#include "testing/e2e/scenario_builder.h"

namespace orvo::command::rolloutcmd {
namespace {

using nlohmann::json;
using orvo::testing::Tmux;

// Prefix of every rollout service method on the fake platform, to which the method name is
// appended.
const std::string kRollouts = testing_support::ControlplaneMethod("RolloutService/");
const std::string kId = "0f8c2a4e-5b1d-4c3a-9e7f-1a2b3c4d5e6f";

class TagsPane : public testing_support::OrvoTest {
 protected:
  // Search answers with the one rollout, and Get answers with it tagged ZERO_DOWNTIME, so the form
  // opens with that tag ticked.
  TagsPane() {
    StartPlatform(
        json{{"methods",
              {{kRollouts + "Search", {{"response", {{"rollouts", {{{"id", kId}}}}}}}},
               {kRollouts + "Get",
                {{"response", {{"rollout", {{"id", kId}, {"tags", {"ZERO_DOWNTIME"}}}}}}}}}}}
            .dump());
  }

  // orvo with `args` in a pane, waiting at the tag form.
  void Start(const std::string& args) {
    // `args` is appended after the rollout ID, so an empty string adds no flags.
    pane_ = StartOrvoInPane(
        testing_support::Words("rollout update-tags --rollout-id " + kId + " " + args),
        ClientCredentials());
    tmux_ = &pane_->tmux();
    // Waiting for the prompt title makes keys sent afterwards reach the form.
    ASSERT_TRUE(tmux_->WaitFor("Select tags for this rollout")) << tmux_->Capture();
  }
  // The tags sent once the command ended successfully.
  json Sent() {
    EXPECT_TRUE(tmux_->WaitFor("exit=0")) << tmux_->Capture();
    std::vector<json> updates = platform().Requests(kRollouts + "UpdateTags");
    EXPECT_EQ(updates.size(), 1u);
    // Returns null when the update is missing or names another rollout, so the caller's comparison
    // fails instead of indexing an empty vector.
    if (updates.empty() || updates[0].value("id", "") != kId) return nullptr;
    // A request without tags reads as an empty array, since protobuf JSON omits an empty repeated
    // field.
    return updates[0].value("tags", json::array());
  }

  std::unique_ptr<testing_support::OrvoPane> pane_;
  Tmux* tmux_ = nullptr;
};

TEST_F(TagsPane, TheRolloutsTagsStartTicked) {
  Start("");
  std::string screen = tmux_->Capture();
  EXPECT_THAT(screen, ::testing::HasSubstr("[ ] DATABASE_MIGRATION"));
  EXPECT_THAT(screen, ::testing::HasSubstr("[ ] THEME_COMPILATION"));
  EXPECT_THAT(screen, ::testing::HasSubstr("[ ] SKIP_SYSTEM_CHECK"));
  EXPECT_THAT(screen, ::testing::HasSubstr("[x] ZERO_DOWNTIME"));
  tmux_->SendKeys({"Space", "Enter"});  // ticks the first option
  EXPECT_EQ(Sent(), json({"DATABASE_MIGRATION", "ZERO_DOWNTIME"}));
}

TEST_F(TagsPane, GivenTagsReplaceTheRolloutsAndUnknownOnesAreDropped) {
  // Flag values are split on commas and gathered over repeats, giving three names, of which
  // NOT_A_TAG is not an option.
  Start("--tags DATABASE_MIGRATION,NOT_A_TAG --tags THEME_COMPILATION");
  std::string screen = tmux_->Capture();
  EXPECT_THAT(screen, ::testing::HasSubstr("[x] DATABASE_MIGRATION"));
  EXPECT_THAT(screen, ::testing::HasSubstr("[x] THEME_COMPILATION"));
  EXPECT_THAT(screen, ::testing::HasSubstr("[ ] ZERO_DOWNTIME"));
  EXPECT_THAT(screen, ::testing::Not(::testing::HasSubstr("NOT_A_TAG")));
  tmux_->SendKeys({"Enter"});
  EXPECT_EQ(Sent(), json({"DATABASE_MIGRATION", "THEME_COMPILATION"}));
}

TEST_F(TagsPane, UntickingEverythingSendsAnEmptyList) {
  Start("");
  // Three Downs move the cursor from DATABASE_MIGRATION to ZERO_DOWNTIME, the fourth option, and
  // Space unticks it, so nothing stays ticked.
  tmux_->SendKeys({"Down", "Down", "Down", "Space", "Enter"});
  EXPECT_EQ(Sent(), json::array());
}

TEST_F(TagsPane, LeavingTheFormSendsNothing) {
  Start("");
  // Ctrl-C in the form ends the command before the update call.
  tmux_->SendKeys({"C-c"});
  ASSERT_TRUE(tmux_->WaitFor("exit=1")) << tmux_->Capture();
  EXPECT_THAT(tmux_->Capture(), ::testing::HasSubstr("Error: user aborted"));
  EXPECT_TRUE(platform().Requests(kRollouts + "UpdateTags").empty());
}

}  // namespace
}  // namespace orvo::command::rolloutcmd
