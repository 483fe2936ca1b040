// The deploy of one entry: a container service gets a new task definition revision with the
// tag's image and waits until stable; a function gets the build's code archive. A task reports
// only through its status and its bar.
#pragma once

#include <chrono>
#include <filesystem>
#include <stop_token>
#include <string>

#include "internal/aws/ecs.h"
#include "internal/command/project/deploy_status.h"
#include "internal/command/project/project_file.h"
#include "internal/ui/term/progress.h"

namespace orvo::command::projectcmd {

// How long a service may take to become stable, and the pause between polls.
struct StableWait {
  std::chrono::milliseconds deadline = std::chrono::seconds(300);
  std::chrono::milliseconds interval = std::chrono::seconds(15);
};

// The same for every entry of a deploy.
struct DeployParams {
  std::string env;
  std::string tag;  // without a leading "v"
  bool dry_run = false;
  std::filesystem::path project_dir;
  bool force = false;
  StableWait wait;
};

// Progress steps of an entry's bar.
inline constexpr int64_t kEcsSteps = 6;
inline constexpr int64_t kLambdaSteps = 3;

// Deploys the entry (function first, then container service, else skipped) and leaves its
// outcome in `status`; never throws.
void DeployEntry(const ServiceConfig& entry, const DeployParams& params, DeployStatus& status,
                 ui::term::Bar& bar, std::stop_token stop);

// Polls until the service runs one deployment with all its desired (more than 0) tasks.
// Throws "describe services: %w", "service %s not found", "timed out after %s" and, when
// `stop` is stopped while waiting, "context canceled".
void WaitForStable(const aws::Ecs& ecs, const std::string& cluster, const std::string& service,
                   DeployStatus& status, const StableWait& wait, std::stop_token stop);

// A duration the way the status texts write it: "5m0s", "15s", "1h0m0s", "250ms".
std::string DurationText(std::chrono::milliseconds duration);

}  // namespace orvo::command::projectcmd
