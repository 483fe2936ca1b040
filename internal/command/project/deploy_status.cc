/*
 * Keeps one entry's message and outcome behind a mutex so its deploy task can write them while the
 * progress display reads them. Fail, Skip and Done each replace the outcome and the message under
 * one lock, so a reader never pairs an outcome with another call's message. Result adds the
 * rounded time since construction, and SummaryLine counts results by outcome.
 */
#include "internal/command/project/deploy_status.h"

#include "internal/output/output.h"

namespace orvo::command::projectcmd {

// start_ can call now_ here because now_ is declared before it.
DeployStatus::DeployStatus(Clock now) : now_(std::move(now)), start_(now_()) {}

void DeployStatus::Set(std::string message) {
  std::lock_guard lock(mu_);
  message_ = std::move(message);
}

void DeployStatus::Fail(const std::string& error) {
  if (error.empty()) return;
  std::lock_guard lock(mu_);
  outcome_ = DeployOutcome::kFailed;
  message_ = error;
}

void DeployStatus::Skip(std::string reason) {
  std::lock_guard lock(mu_);
  outcome_ = DeployOutcome::kSkipped;
  message_ = std::move(reason);
}

void DeployStatus::Done() {
  std::lock_guard lock(mu_);
  outcome_ = DeployOutcome::kDeployed;
  message_ = "done";
}

std::string DeployStatus::Get() const {
  std::lock_guard lock(mu_);
  return message_;
}

DeployOutcome DeployStatus::GetOutcome() const {
  std::lock_guard lock(mu_);
  return outcome_;
}

DeployResult DeployStatus::Result(std::string name) const {
  // The clock is read outside the lock, which guards only the message and outcome.
  auto elapsed = now_() - start_;
  // To the nearest millisecond, as durations are rounded.
  auto duration = std::chrono::round<std::chrono::milliseconds>(elapsed);
  std::lock_guard lock(mu_);
  return {std::move(name), outcome_, message_, duration};
}

std::string SummaryLine(const std::vector<DeployResult>& results) {
  int counts[3] = {0, 0, 0};
  // Counts are indexed by the enum's values 0, 1 and 2.
  for (const DeployResult& result : results) ++counts[static_cast<int>(result.outcome)];
  // The deployed count always appears, even at 0; the other two only when nonzero.
  std::string line = output::Colored(output::kGreen, std::to_string(counts[0]) + " deployed");
  if (counts[1] > 0) {
    line += ", " + output::Colored(output::kRed, std::to_string(counts[1]) + " failed");
  }
  if (counts[2] > 0) {
    line += ", " + output::Colored(output::kYellow, std::to_string(counts[2]) + " skipped");
  }
  return line;
}

}  // namespace orvo::command::projectcmd
