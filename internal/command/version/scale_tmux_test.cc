// `orvo version scale` in a real terminal: the outpost choice and the scale form driven through
// tmux against the fake platform, with the requests that reached it read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "testing/e2e/orvo_pane.h"
#include "testing/e2e/orvo_test.h"
#include "testing/e2e/scenario_builder.h"

namespace orvo::command::versioncmd {
namespace {

using nlohmann::json;
using orvo::testing::Tmux;
using testing_support::ControlplaneMethod;
using testing_support::OutpostMethod;

// Scale requests are recorded under the outpost method, apart from the control-plane searches.
const std::string kScale = OutpostMethod("VersionService/Scale");

class ScalePane : public testing_support::OrvoTest {
 protected:
  // By default there is a web service at 2 and a worker at 1. A test can restart the platform with
  // other metadata by calling Platform again.
  ScalePane() {
    Platform({{{"ecsServices",
                {{{"serviceName", "web-app"}, {"desiredCount", "2"}},
                 {{"serviceName", "worker-queue"}, {"desiredCount", "1"}}}}}});
  }

  // Version v-1 on the outposts eu1 and us1, with `metadata` for every pair.
  void Platform(const json& metadata) {
    // The outpost list offers eu1 and us1. OutpostService/Get answers us1 whatever is asked, and
    // every metadata search gets `metadata`.
    StartPlatform(json{{"methods",
                        {{ControlplaneMethod("VersionService/Search"),
                          {{"response", {{"versions", {{{"id", "v-1"}}}}}}}},
                         {ControlplaneMethod("OutpostService/List"),
                          {{"response", {{"outposts", {{{"id", "eu1"}}, {{"id", "us1"}}}}}}}},
                         {ControlplaneMethod("OutpostService/Get"),
                          {{"response", {{"outpost", {{"id", "us1"}}}}}}},
                         {ControlplaneMethod("VersionMetadataService/Search"),
                          {{"response", {{"metadata", metadata}}}}}}}}
                      .dump());
  }

  // orvo with `args` in a pane, signed in and pointed at the platform; the pane stays after it.
  void Start(const std::string& args) {
    // Each Start replaces pane_ and repoints tmux_, so a test can run orvo several times in turn.
    pane_ = StartOrvoInPane(testing_support::Words(args), ClientCredentials());
    tmux_ = &pane_->tmux();
  }
  // Chooses the second outpost, us1.
  void ChooseOutpost() {
    ASSERT_TRUE(tmux_->WaitFor("Select an outpost...")) << tmux_->Capture();
    // Down and then Enter picks the second entry of the outpost list.
    tmux_->SendKeys({"Down", "Enter"});
  }
  std::string Ended() {
    // The wait ends on "exit=", which the pane prints once orvo ends. The screen and the standard
    // output file are then joined so both can be searched.
    EXPECT_TRUE(tmux_->WaitFor("exit=")) << tmux_->Capture();
    return tmux_->Capture() + pane_->Stdout();
  }

  std::unique_ptr<testing_support::OrvoPane> pane_;
  Tmux* tmux_ = nullptr;
};

TEST_F(ScalePane, TheFormShowsTheCurrentCountsAndSendsOnlyTheChangedOne) {
  Start("version scale --id v-1");
  ChooseOutpost();
  ASSERT_TRUE(tmux_->WaitFor("Scaling Version")) << tmux_->Capture();
  std::string form = tmux_->Capture();
  EXPECT_THAT(form, ::testing::HasSubstr("Web"));
  EXPECT_THAT(form, ::testing::HasSubstr("Desired count"));
  EXPECT_THAT(form, ::testing::HasSubstr("> 2"));  // the placeholder, no answer
  // The first Enter leaves Web blank, which means no change. The "5" is then typed into Worker.
  tmux_->SendKeys({"Enter"});
  tmux_->SendText("5");
  tmux_->SendKeys({"Enter"});
  std::string screen = Ended();
  // Standard output goes to a file, written out when orvo ends.
  EXPECT_THAT(screen, ::testing::HasSubstr("Scaling version v-1 on outpost us1"));
  EXPECT_THAT(screen, ::testing::HasSubstr("Version scaled successfully"));
  EXPECT_THAT(screen, ::testing::HasSubstr("exit=0"));
  // Only the worker count is sent, as a JSON string because it is a 64-bit integer.
  EXPECT_EQ(platform().Requests(kScale),
            (std::vector<json>{{{"id", "v-1"}, {"workerDesiredCount", "5"}}}));
  // The metadata search asks for 50 records, with version v-1 and outpost us1 as term clauses.
  EXPECT_EQ(platform().Requests(ControlplaneMethod("VersionMetadataService/Search")).at(0),
            json::parse(R"({"searchRequest": {"size": "50", "termQuery": [
                {"value": "v-1", "field": "METADATA_FIELD_VERSION_ID"},
                {"value": "us1", "field": "METADATA_FIELD_OUTPOST_ID"}]}})"));
}

TEST_F(ScalePane, AFlagAnswersItsFieldAndTheSameCountIsNoChange) {
  // --worker 1 is the current count: no change, and only Web is asked.
  Start("version scale --id v-1 --worker 1");
  ChooseOutpost();
  ASSERT_TRUE(tmux_->WaitFor("Scaling Version")) << tmux_->Capture();
  EXPECT_THAT(tmux_->Capture(), ::testing::Not(::testing::HasSubstr("Worker")));
  // "02" differs from the current "2" as text, so it is sent even though the number is the same.
  tmux_->SendText("02");
  tmux_->SendKeys({"Enter"});
  EXPECT_THAT(Ended(), ::testing::HasSubstr("exit=0"));
  EXPECT_EQ(platform().Requests(kScale),
            (std::vector<json>{{{"id", "v-1"}, {"webDesiredCount", "2"}}}));
}

TEST_F(ScalePane, NoChangeAndInvalidAnswersSendNothing) {
  // `--web 2` equals the current count and the blank Worker field keeps its current count, so
  // nothing is sent and the exit status is still 0.
  Start("version scale --id v-1 --web 2");
  ChooseOutpost();
  ASSERT_TRUE(tmux_->WaitFor("Scaling Version")) << tmux_->Capture();
  tmux_->SendKeys({"Enter"});
  std::string screen = Ended();
  EXPECT_THAT(screen, ::testing::HasSubstr("No changes made, aborting"));
  EXPECT_THAT(screen, ::testing::HasSubstr("exit=0"));

  // No outpost is chosen here. The text "0x5" is refused for the worker flag before any outpost
  // prompt appears.
  Start("version scale --id v-1 --web 3 --worker 0x5");
  EXPECT_THAT(Ended(), ::testing::HasSubstr("invalid argument"));
  Start("version scale --id v-1");
  ChooseOutpost();
  ASSERT_TRUE(tmux_->WaitFor("Scaling Version")) << tmux_->Capture();
  // "abc" goes to Web and "7" to Worker. Web is parsed first, so the error names web and no scale
  // request is sent.
  tmux_->SendText("abc");
  tmux_->SendKeys({"Enter"});
  tmux_->SendText("7");
  tmux_->SendKeys({"Enter"});
  screen = Ended();
  EXPECT_THAT(screen, ::testing::HasSubstr(
                          "Error: invalid web desired count: parsing \"abc\": invalid syntax"));
  EXPECT_THAT(screen, ::testing::HasSubstr("exit=1"));
  EXPECT_TRUE(platform().Requests(kScale).empty());
}

TEST_F(ScalePane, LeavingTheFormAborts) {
  Start("version scale --id v-1");
  ChooseOutpost();
  ASSERT_TRUE(tmux_->WaitFor("Scaling Version")) << tmux_->Capture();
  // Ctrl-C leaves the form. AskMissing turns that into "aborted by user".
  tmux_->SendKeys({"C-c"});
  std::string screen = Ended();
  EXPECT_THAT(screen, ::testing::HasSubstr("Error: aborted by user"));
  EXPECT_THAT(screen, ::testing::HasSubstr("exit=1"));
  EXPECT_TRUE(platform().Requests(kScale).empty());
}

TEST_F(ScalePane, WithoutMetadataNothingIsShownOrAsked) {
  // An empty metadata list makes FindMetadata throw before the info box and the form.
  Platform(json::array());
  Start("version scale --id v-1");
  ChooseOutpost();
  std::string screen = Ended();
  EXPECT_THAT(screen,
              ::testing::HasSubstr("Error: no metadata found for version v-1 on outpost us1"));
  EXPECT_THAT(screen, ::testing::Not(::testing::HasSubstr("Scaling")));
  EXPECT_THAT(screen, ::testing::HasSubstr("exit=1"));
}

TEST_F(ScalePane, ServicesOfOtherNamesShowNoCount) {
  // None of these names matches a prefix, so both current counts are empty and the fields have no
  // placeholder.
  Platform({{{"ecsServices",
              {{{"serviceName", "Web-app"}, {"desiredCount", "2"}},
               {{"serviceName", "worker"}, {"desiredCount", "1"}}}}}});
  Start("version scale --id v-1 --web 0");
  ChooseOutpost();
  ASSERT_TRUE(tmux_->WaitFor("Scaling Version")) << tmux_->Capture();
  tmux_->SendKeys({"Enter"});
  EXPECT_THAT(Ended(), ::testing::HasSubstr("Version scaled successfully"));
  // `--web 0` differs from the empty current text, and the blank Worker answer is no change, so
  // only web 0 is sent.
  EXPECT_EQ(platform().Requests(kScale),
            (std::vector<json>{{{"id", "v-1"}, {"webDesiredCount", "0"}}}))
      << "0 differs from an unknown count";
}

}  // namespace
}  // namespace orvo::command::versioncmd
