// The instance picker in a real terminal: the demo runs in a tmux pane over the fake platform,
// keys are sent as a user types them, and the screen and the platform's call log are read back.
#include "testing/termdemo/tmux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/process/files.h"

namespace orvo::picker {
namespace {

using orvo::testing::ShellQuote;
using orvo::testing::Tmux;
using testing_support::ReadFile;

class PickerPane : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string d = ShellQuote(dir_.path().string());
    const std::string script = "stty -a > " + d + "/before; " + PICKERDEMO_BINARY + " " + d +
                               "/calls; echo exit=$?; stty -a > " + d +
                               "/after; echo END-OF-DEMO; exec sleep 3600";
    tmux_ = std::make_unique<Tmux>(script, 80, 24);
    ASSERT_TRUE(tmux_->WaitFor("alpha shop")) << tmux_->Capture();
  }
  // Waits for the end; the terminal's settings and screens are as before.
  void ExpectEnded(const std::string& output) {
    ASSERT_TRUE(tmux_->WaitFor("END-OF-DEMO")) << tmux_->Capture();
    std::string screen = tmux_->Capture();
    EXPECT_NE(screen.find(output), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Select an instance..."), std::string::npos) << screen;
    EXPECT_EQ(ReadFile(dir_ / "before"), ReadFile(dir_ / "after"));
    EXPECT_EQ(tmux_->Display("#{cursor_flag} #{alternate_on}"), "1 0");
  }

  std::vector<nlohmann::json> Searches() {
    std::vector<nlohmann::json> out;
    for (const nlohmann::json& call : testing_support::ReadJsonLines(dir_ / "calls")) {
      out.push_back(call["request"]["searchRequest"]);
    }
    return out;
  }

  testing_support::ScratchDir dir_;  // first, so that it goes after the pane
  std::unique_ptr<Tmux> tmux_;
};

TEST_F(PickerPane, ShowsPromptInputAndEntries) {
  std::string screen = tmux_->Capture();
  EXPECT_NE(screen.find("Select an instance..."), std::string::npos) << screen;
  EXPECT_NE(screen.find("\n›\n"), std::string::npos) << screen;  // trailing blanks trimmed
  EXPECT_NE(screen.find("inst-aaaaaaaaaaaaaaaaa01 - eu1 - SHOP_STATUS_LIVE"), std::string::npos)
      << screen;
  EXPECT_EQ(tmux_->Display("#{alternate_on}"), "1");
  tmux_->SendKeys({"Escape"});
  ExpectEnded("Error: aborted by User");
}

TEST_F(PickerPane, TypingSearchesAndEnterPicksTheEntryUnderTheCursor) {
  tmux_->SendText("shop");
  // Only the search for "shop" finds "delta shop".
  ASSERT_TRUE(tmux_->WaitFor("delta shop")) << tmux_->Capture();
  tmux_->SendKeys({"Down"});
  tmux_->SendKeys({"Enter"});
  // "shop" holds no list key, so only Down moved the cursor: the second entry.
  ExpectEnded("picked inst-aaaaaaaaaaaaaaaaa02");
  std::vector<nlohmann::json> searches = Searches();
  // The empty text first, then one for "shop". The typed text may arrive in one read or
  // several, searches run side by side, and those still under way at Enter never reach the
  // platform: how many more there are depends on the timing.
  ASSERT_GE(searches.size(), 2u);
  EXPECT_EQ(searches[0], nlohmann::json::parse(R"({"size": "100"})"));
  auto typed = nlohmann::json::parse(R"({"size": "100", "matchQuery": [{"value": "shop",
      "field": "INSTANCE_FIELD_INSTANCE_NAME", "caseInsensitive": true}]})");
  EXPECT_NE(std::find(searches.begin(), searches.end(), typed), searches.end());
}

TEST_F(PickerPane, CtrlCAborts) {
  tmux_->SendKeys({"C-c"});
  ExpectEnded("Error: aborted by User");
}

}  // namespace
}  // namespace orvo::picker
