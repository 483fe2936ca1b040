// The live status of one deploy entry, written by its task and read by the progress display,
// and the summary of all entries once they ended.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace orvo::command::projectcmd {

enum class DeployOutcome { kDeployed = 0, kFailed = 1, kSkipped = 2 };

struct DeployResult {
  std::string name;
  DeployOutcome outcome = DeployOutcome::kDeployed;
  std::string message;
  std::chrono::milliseconds duration{0};
};

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// Starts deployed with "starting...": a running entry counts as deployed. Every method holds the
// lock for its one read or write only; the last of Fail, Skip and Done decides the outcome.
class DeployStatus {
 public:
  explicit DeployStatus(Clock now = std::chrono::steady_clock::now);

  void Set(std::string message);
  // Failed with the error's text; an empty text (no error) changes nothing.
  void Fail(const std::string& error);
  void Skip(std::string reason);
  void Done();
  std::string Get() const;
  DeployOutcome GetOutcome() const;
  // The outcome and message now, and the time since creation to the nearest millisecond.
  DeployResult Result(std::string name) const;

 private:
  mutable std::mutex mu_;
  std::string message_ = "starting...";
  DeployOutcome outcome_ = DeployOutcome::kDeployed;
  Clock now_;
  std::chrono::steady_clock::time_point start_;
};

// "<n> deployed" in green, then "<n> failed" in red and "<n> skipped" in yellow when not 0,
// joined by ", ", without a line end.
std::string SummaryLine(const std::vector<DeployResult>& results);

}  // namespace orvo::command::projectcmd
