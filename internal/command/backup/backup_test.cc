// End-to-end tests of `orvo backup`: the built binary against the fake platform, its questions
// answered in a tmux pane.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "testing/e2e/orvo_test.h"
#include "testing/e2e/scenario_builder.h"

namespace orvo::command::backupcmd {
namespace {

using nlohmann::json;
using testing_support::ControlplaneMethod;
using testing_support::OutpostMethod;
using testing_support::Result;
using testing_support::ScenarioBuilder;
using Strings = std::vector<std::string>;

// The IDs of the platform methods that the tests script and then inspect.
const std::string kInstanceId = "inst-aaaaaaaaaaaaaaa01";
const std::string kInstanceSearch = ControlplaneMethod("InstanceService/Search");
const std::string kBackupSearch = ControlplaneMethod("BackupService/Search");
const std::string kCreate = OutpostMethod("BackupService/Create");
const std::string kRestore = OutpostMethod("BackupService/Restore");
const std::string kStatus =
    ControlplaneMethod("InfrastructureService/GetTemporalWorkflowExecutionStatus");
// The two questions that restore asks in the pane; the second appears only when the versions
// differ.
const std::string kProceed = "Do you want to proceed with restoring the backup?";
const std::string kMismatch = "VersionID mismatch between instance and backup.";

// The text printed once a workflow starts; `arguments` holds the workflow and run flags.
std::string Hint(const std::string& arguments) {
  return "\x1b[32mWorkflow successfully started! Observe with:\x1b[0m\n\x1b[34mtctl wf observe " +
         arguments + "\x1b[0m\n";
}

// Builds a status answer, for example "RUNNING" becomes WORKFLOW_EXECUTION_STATUS_RUNNING.
json Status(const std::string& state) { return {{"status", "WORKFLOW_EXECUTION_STATUS_" + state}}; }

// One instance on outpost op1 at version v1, and one backup of `backup_instance` at
// `backup_version`.
ScenarioBuilder Platform(const std::string& backup_version = "v1",
                         const std::string& backup_instance = kInstanceId) {
  // The instance search returns one instance, and the backup search and restore each get a fixed
  // answer.
  ScenarioBuilder scenario;
  scenario
      .Answer(kInstanceSearch,
              {{"instances",
                {{{"instanceId", kInstanceId}, {"versionId", "v1"}, {"outpostId", "op1"}}}}})
      .Answer(kBackupSearch,
              {{"backups",
                {{{"id", "b-1"}, {"instanceId", backup_instance}, {"versionId", backup_version}}}}})
      .Answer(kRestore, {{"workflowId", "wf-restore"}, {"runId", "run-1"}});
  return scenario;
}

const Strings kRestoreArgs = {"backup",    "restore",     "--instance-id",
                              kInstanceId, "--backup-id", "b-1"};

class BackupTest : public testing_support::OrvoTest {
 protected:
  // Answers each question of the restore, in order, with `keys`.
  void Answer(testing_support::OrvoPane& pane, const Strings& questions, const Strings& keys) {
    // Questions and keys are paired by index, so `keys` must be at least as long as `questions`;
    // the test stops if a question never appears.
    for (size_t i = 0; i < questions.size(); ++i) {
      ASSERT_TRUE(pane.tmux().WaitFor(questions[i])) << pane.tmux().Capture();
      pane.tmux().SendText(keys[i]);
    }
  }
};

TEST_F(BackupTest, CreateStartsTheBackupOnTheInstancesOutpostAndPrintsTheHint) {
  struct Case {
    std::string run_id;
    std::string hint;
  };
  const Case cases[] = {
      {"run-7", Hint("--workflow_id wf-9 --run_id run-7")},
      {"", Hint("--workflow_id wf-9")},
  };
  for (const Case& c : cases) {
    // An empty run ID leaves --run_id out of the hint.
    StartPlatform(Platform().Answer(kCreate, {{"workflowId", "wf-9"}, {"runId", c.run_id}}).Json());
    Result r =
        Orvo({"backup", "create", "--instance-id", kInstanceId, "ignored"}, ClientCredentials());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.hint);
    // Create looks up the instance and then calls create; no backup search is made.
    EXPECT_EQ(platform().Methods(), (Strings{kInstanceSearch, kCreate}));
    EXPECT_EQ(platform().Requests(kCreate), json::array({json{{"instanceId", kInstanceId}}}));
  }
}

TEST_F(BackupTest, RestoreOfABackupOfAnotherInstanceIsRefusedBeforeAnyQuestion) {
  // The backup belongs to a different instance.
  StartPlatform(Platform("v1", "inst-bbbbbbbbbbbbbbb02").Json());
  Result r = Orvo(kRestoreArgs, ClientCredentials());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "Error: backup b-1 belongs to instance inst-bbbbbbbbbbbbbbb02, not to the chosen "
            "instance " +
                kInstanceId + "\n");
  // The refusal comes after both searches and before any question or restore.
  EXPECT_EQ(platform().Methods(), (Strings{kInstanceSearch, kBackupSearch}));
}

TEST_F(BackupTest, RestoreOffATerminalCountsAsNo) {
  StartPlatform(Platform().Json());
  // Input piped as "y\n" is not a terminal, so the question is not answered and no restore is
  // sent.
  Result r = Orvo(kRestoreArgs, ClientCredentials(), "y\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: aborted by user\n");
  EXPECT_TRUE(platform().Requests(kRestore).empty());
}

TEST_F(BackupTest, RestoreAsksOnceWhenTheVersionsMatch) {
  StartPlatform(Platform().Json());
  auto pane = StartOrvoInPane(kRestoreArgs, ClientCredentials());
  Answer(*pane, {kProceed}, {"y"});
  EXPECT_EQ(pane->Wait(), 0) << pane->tmux().Capture();
  EXPECT_EQ(pane->tmux().Capture().find(kMismatch), std::string::npos);
  EXPECT_EQ(pane->Stdout(), Hint("--workflow_id wf-restore --run_id run-1"));
  EXPECT_EQ(platform().Requests(kRestore), json::array({json{{"id", "b-1"}}}));
}

TEST_F(BackupTest, RestoreAsksAgainWhenTheVersionsDiffer) {
  struct Case {
    std::string second_answer;
    int status;
    size_t restores;
  };
  // The versions differ, v0 against v1: a second "y" restores once, and "n" aborts with status 1
  // and no restore.
  for (const Case& c : {Case{"y", 0, 1}, Case{"n", 1, 0}}) {
    StartPlatform(Platform("v0").Json());
    auto pane = StartOrvoInPane(kRestoreArgs, ClientCredentials());
    Answer(*pane, {kProceed, kMismatch}, {"y", c.second_answer});
    EXPECT_EQ(pane->Wait(), c.status) << pane->tmux().Capture();
    if (c.status != 0) {
      EXPECT_NE(pane->tmux().Capture().find("Error: aborted by user"), std::string::npos);
    }
    EXPECT_EQ(platform().Requests(kRestore).size(), c.restores);
  }
}

// The wait asks the outpost for the restore's state, every 5 seconds, until it ends.
struct WaitCase {
  std::string final_state;
  int status;
  std::string error;
};

class RestoreWaitTest : public BackupTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RestoreWaitTest, EndsOnTheFinalState) {
  const WaitCase& c = GetParam();
  // The status answers come in sequence: first RUNNING, then the final state.
  StartPlatform(Platform().Sequence(kStatus, {Status("RUNNING"), Status(c.final_state)}).Json());
  Strings args = kRestoreArgs;
  args.push_back("--wait");
  auto pane = StartOrvoInPane(args, ClientCredentials());
  Answer(*pane, {kProceed}, {"y"});
  EXPECT_EQ(pane->Wait(), c.status) << pane->tmux().Capture();
  EXPECT_EQ(pane->Stdout(), "") << "nothing printed while waiting";
  if (!c.error.empty()) {
    EXPECT_NE(pane->tmux().Capture().find("Error: " + c.error), std::string::npos)
        << pane->tmux().Capture();
  }
  const json asked = {{"workflowId", "wf-restore"}, {"workflowRunId", "run-1"}};
  // Exactly two status requests are made, one for each answer, both naming the restore's workflow
  // and run.
  EXPECT_EQ(platform().Requests(kStatus), json::array({asked, asked}));
  EXPECT_EQ(platform().Methods().back(), kStatus);
}

// Each final state ends the wait; every state but COMPLETED fails with its own message, and the
// test names come from the state.
INSTANTIATE_TEST_SUITE_P(
    FinalStates, RestoreWaitTest,
    ::testing::Values(WaitCase{"COMPLETED", 0, ""}, WaitCase{"FAILED", 1, "workflow failed"},
                      WaitCase{"CANCELED", 1, "workflow canceled"},
                      WaitCase{"TERMINATED", 1, "workflow terminated"},
                      WaitCase{"CONTINUED_AS_NEW", 1, "workflow continued as new"},
                      WaitCase{"TIMED_OUT", 1, "workflow timed out"}),
    [](const auto& info) { return info.param.final_state; });

TEST_F(BackupTest, CtrlCWhileWaitingEndsAtOnceAndSendsNothingMore) {
  StartPlatform(Platform().Answer(kStatus, Status("RUNNING")).Json());
  Strings args = kRestoreArgs;
  args.push_back("--wait");
  auto pane = StartOrvoInPane(args, ClientCredentials());
  Answer(*pane, {kProceed}, {"y"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The status is polled every 50 ms for up to 30 seconds, until the first status request arrives.
  while (platform().Requests(kStatus).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(platform().Requests(kStatus).size(), 1u);
  pane->tmux().SendKeys({"C-c"});
  // 130 is the shell convention for an exit on SIGINT, 128 plus 2.
  EXPECT_EQ(pane->Wait(), 130) << pane->tmux().Capture();
  size_t calls = platform().Calls().size();
  EXPECT_EQ(platform().Methods().back(), kStatus) << "nothing that would stop the restore";
  // After a one-second pause the call count is unchanged, so no request follows the interrupt.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(platform().Calls().size(), calls);
}

}  // namespace
}  // namespace orvo::command::backupcmd
