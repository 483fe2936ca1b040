// The deploy status record, the bars drawn from it and the summary line.
#include "internal/command/project/deploy_status.h"

#include <gtest/gtest.h>

#include "internal/command/project/deploy_progress.h"

namespace orvo::command::projectcmd {
namespace {

using std::chrono::milliseconds;

constexpr const char* kGreen = "\x1b[32m";
constexpr const char* kRed = "\x1b[31m";
constexpr const char* kYellow = "\x1b[33m";

TEST(DeployStatus, TheLastCallDecides) {
  // A fake clock captured by reference, so moving `now` moves what the status reads.
  auto now = std::chrono::steady_clock::time_point();
  DeployStatus status([&] { return now; });
  EXPECT_EQ(status.Get(), "starting...");
  EXPECT_EQ(status.GetOutcome(), DeployOutcome::kDeployed);
  status.Fail("");  // no error
  EXPECT_EQ(status.Get(), "starting...");
  EXPECT_EQ(status.GetOutcome(), DeployOutcome::kDeployed);
  status.Skip("no AWS profile for staging");
  // Set changes only the message, so the outcome stays skipped.
  status.Set("updating service...");
  EXPECT_EQ(status.GetOutcome(), DeployOutcome::kSkipped);
  EXPECT_EQ(status.Get(), "updating service...");
  status.Done();
  EXPECT_EQ(status.GetOutcome(), DeployOutcome::kDeployed);
  status.Fail("update service: boom");
  // 1,500,600 microseconds is 1500.6 ms, which rounds to 1501.
  now += std::chrono::microseconds(1'500'600);
  DeployResult result = status.Result("api");
  EXPECT_EQ(result.name, "api");
  EXPECT_EQ(result.outcome, DeployOutcome::kFailed);
  EXPECT_EQ(result.message, "update service: boom");
  EXPECT_EQ(result.duration, milliseconds(1501));
}

TEST(SummaryLine, CountsByOutcome) {
  auto results = [](std::vector<DeployOutcome> outcomes) {
    std::vector<DeployResult> list;
    for (DeployOutcome outcome : outcomes) list.push_back({"x", outcome, "", {}});
    return list;
  };
  using O = DeployOutcome;
  // With no results, only the zero deployed count is shown.
  EXPECT_EQ(SummaryLine({}), "\x1b[32m0 deployed\x1b[0m");
  EXPECT_EQ(SummaryLine(results({O::kDeployed, O::kDeployed, O::kFailed, O::kDeployed})),
            "\x1b[32m3 deployed\x1b[0m, \x1b[31m1 failed\x1b[0m");
  EXPECT_EQ(SummaryLine(results({O::kSkipped, O::kFailed})),
            "\x1b[32m0 deployed\x1b[0m, \x1b[31m1 failed\x1b[0m, \x1b[33m1 skipped\x1b[0m");
}

TEST(EntryBar, LabelsAlignAndTheColourFollowsTheOutcome) {
  ui::term::Progress display({});
  DeployStatus short_status, long_status;
  const std::string long_name = "op1 (worker-server)";  // 19 bytes
  // Width 19 pads "api" with 16 blanks, so both labels take 20 bytes.
  ui::term::Bar& first = display.AddBar(6, EntryBar("api", long_name.size(), short_status));
  ui::term::Bar& second = display.AddBar(3, EntryBar(long_name, long_name.size(), long_status));
  first.Increment();
  first.Increment();
  std::string frame = display.Frame();
  std::string line = frame.substr(0, frame.find('\n'));
  EXPECT_EQ(line.substr(0, 20), std::string(16, ' ') + "api ");
  EXPECT_EQ(frame.substr(frame.find('\n') + 1, 20), long_name + " ");
  // 2 of 6 steps: 13 filled cells, drawn green, then 27 plain empty ones.
  std::string filled;
  for (int i = 0; i < 13; ++i) filled += "█";
  std::string empty;
  for (int i = 0; i < 27; ++i) empty += "░";
  EXPECT_EQ(line.substr(20), std::string(kGreen) + filled + "\x1b[0m" + empty + " 0s starting...");

  short_status.Fail("stabilization: timed out after 5m0s");
  // Aborting keeps the bar at 2 of 6, so the same 13 cells are redrawn, now red.
  first.Abort();
  long_status.Skip("no AWS profile for staging");
  // Three of three steps fill the whole bar, which leaves no empty cell.
  second.SetCurrent(3);
  frame = display.Frame();
  line = frame.substr(0, frame.find('\n'));
  EXPECT_NE(line.find(std::string(kRed) + filled + "\x1b[0m" + empty), std::string::npos) << line;
  EXPECT_TRUE(line.ends_with(" stabilization: timed out after 5m0s")) << line;
  std::string second_line = frame.substr(frame.find('\n') + 1);
  EXPECT_NE(second_line.find(kYellow), std::string::npos) << second_line;
  EXPECT_EQ(second_line.find("░"), std::string::npos) << "a skipped bar is full";
  EXPECT_TRUE(second_line.ends_with(" no AWS profile for staging"));
}

}  // namespace
}  // namespace orvo::command::projectcmd
