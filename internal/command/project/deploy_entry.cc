/*
 * Carries out one entry of a deploy. DeployEntry sends a function to DeployLambda, which reads the
 * build's zip for the tag and architecture and uploads it through the first listed region. A
 * container service goes to DeployEcs, which describes the task definition, swaps the tag in the
 * named container's image, registers a revision, updates the service and polls WaitForStable. Each
 * path advances its bar once per finished step, fills it on skip or dry run, and leaves it where a
 * thrown error stopped it. DeployEntry turns that error into a failed status.
 */
#include "internal/command/project/deploy_entry.h"

#include "internal/aws/config.h"
#include "internal/aws/lambda.h"
#include "internal/encoding/json.h"
#include "internal/error.h"
#include "internal/read_file.h"
#include "internal/utils/pause.h"

namespace orvo::command::projectcmd {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Function archives are a few tens of megabytes; the service takes at most 50 MiB inline.
constexpr size_t kMaxArchiveBytes = 256u << 20;

// The fields of a described task definition that a registration copies unchanged.
constexpr const char* kCopiedFields[] = {"cpu",
                                         "ephemeralStorage",
                                         "executionRoleArn",
                                         "inferenceAccelerators",
                                         "ipcMode",
                                         "memory",
                                         "networkMode",
                                         "pidMode",
                                         "placementConstraints",
                                         "proxyConfiguration",
                                         "runtimePlatform",
                                         "taskRoleArn",
                                         "volumes"};

// The entry's cloud profile for the environment; nothing (and the entry skipped with a full
// bar) when it has none.
const std::string* ProfileOrSkip(const ServiceConfig& entry, const DeployParams& params,
                                 DeployStatus& status, ui::term::Bar& bar, int64_t total) {
  // Looked up by environment name, e.g. "staging". On a skip the bar is set to `total`, so the
  // display treats the entry as finished.
  auto it = entry.profile.find(params.env);
  if (it != entry.profile.end()) return &it->second;
  status.Skip("no AWS profile for " + params.env);
  bar.SetCurrent(total);
  return nullptr;
}

// The image reference with the tag, or the reason it cannot be formed.
std::string NewImage(const std::string& image, const std::string& tag, const std::string& suffix) {
  // Example: "repo/api:1.0.0-arm", tag "1.2.3" and suffix "-arm" give "repo/api:1.2.3-arm".
  // Rejected images: one with no colon, one with a second colon (e.g. a registry port,
  // "host:5000/api:1.0.0"), and any with '@'.
  const size_t colon = image.find(':');
  // A digest reference has one colon too, but the tag must not replace its digest.
  if (colon == std::string::npos || image.find(':', colon + 1) != std::string::npos ||
      image.find('@') != std::string::npos) {
    throw Error("unexpected image format: " + image);
  }
  return image.substr(0, colon) + ":" + tag + suffix;
}

// Keeps the family and the edited containerDefinitions, and copies each listed field that is
// present and not null. Example: compatibilities ["EC2","FARGATE"] becomes requiresCompatibilities
// ["EC2","FARGATE"], whatever the described requiresCompatibilities was.
json Registration(const json& described, const std::string& family) {
  json request = {{"family", family},
                  {"containerDefinitions", described.value("containerDefinitions", json::array())}};
  for (const char* field : kCopiedFields) {
    auto it = described.find(field);
    if (it != described.end() && !it->is_null()) request[field] = *it;
  }
  // The launch types the definition was validated against, which the service requires again.
  auto compatibilities = described.find("compatibilities");
  if (compatibilities != described.end() && !compatibilities->is_null()) {
    request["requiresCompatibilities"] = *compatibilities;
  }
  return request;
}

// The six increments match kEcsSteps: config, describe, image, register, update and stable.
void DeployEcs(const ServiceConfig& entry, const DeployParams& params, DeployStatus& status,
               ui::term::Bar& bar, std::stop_token stop) {
  const std::string* profile = ProfileOrSkip(entry, params, status, bar, kEcsSteps);
  if (profile == nullptr) return;
  const EcsServiceConfig& config = *entry.ecs;
  status.Set("loading AWS config...");
  aws::Ecs ecs(
      Step("load AWS config", [&] { return aws::LoadDefaultConfig({.profile = *profile}); }));
  bar.Increment();

  status.Set("pulling task definition...");
  json definition = Step("describe task definition",
                         [&] { return ecs.DescribeTaskDefinition(config.task_definition); });
  bar.Increment();

  status.Set("updating image to " + params.tag + config.tag_suffix + "...");
  // Stays false when no container bears the configured name, so nothing is registered then.
  bool changed = false;
  json& containers = definition["containerDefinitions"];
  if (containers.is_array()) {
    for (json& container : containers) {
      if (container.value("name", "") != config.container) continue;
      const std::string image = container.value("image", "");
      const std::string replaced = NewImage(image, params.tag, config.tag_suffix);
      if (replaced == image) {
        // Nothing to register; the service update (forced, perhaps) still runs.
        status.Set("already up to date");
        break;
      }
      container["image"] = replaced;
      changed = true;
    }
  }
  bar.Increment();

  // Stays empty when nothing was registered. The tests show the update then carries no
  // taskDefinition.
  std::string revision;
  if (changed && !params.dry_run) {
    status.Set("registering task definition...");
    revision = Step("register task definition", [&] {
      return ecs.RegisterTaskDefinition(Registration(definition, config.task_definition));
    });
  }
  bar.Increment();

  // A dry run has only described the definition; it registers and updates nothing.
  if (params.dry_run) {
    status.Done();
    bar.SetCurrent(kEcsSteps);
    return;
  }
  status.Set("updating service...");
  Step("update service", [&] {
    ecs.UpdateService({config.cluster, config.service, params.force, revision});
  });
  bar.Increment();
  // Polls with the caller's stop token, so a stop request ends the wait with "context canceled".
  Step("stabilization",
       [&] { WaitForStable(ecs, config.cluster, config.service, status, params.wait, stop); });
  bar.Increment();
  status.Done();
}

// The region check precedes the profile lookup, so an entry without regions fails even where it
// would be skipped.
void DeployLambda(const ServiceConfig& entry, const DeployParams& params, DeployStatus& status,
                  ui::term::Bar& bar) {
  const LambdaConfig& config = *entry.lambda;
  if (config.regions.empty()) {
    throw Error("lambda config of function \"" + config.function_name + "\" lists no regions");
  }
  const std::string* profile = ProfileOrSkip(entry, params, status, bar, kLambdaSteps);
  if (profile == nullptr) return;
  status.Set("loading AWS config...");
  // Only regions[0] is used; later regions are not deployed by this call.
  aws::Lambda lambda(Step("load AWS config", [&] {
    return aws::LoadDefaultConfig({.profile = *profile, .region = config.regions[0]});
  }));
  bar.Increment();

  // Example: tag 1.2.3 and no arch name <project>/dist/bootstrap_1.2.3_linux_arm64.zip.
  const std::string archive = "bootstrap_" + params.tag + "_linux_" +
                              (config.arch.empty() ? "arm64" : config.arch) + ".zip";
  status.Set("reading " + archive + "...");
  std::string zip = Step("read zip", [&] {
    return ReadWholeFile(params.project_dir / "dist" / archive, kMaxArchiveBytes);
  });
  bar.Increment();

  if (params.dry_run) {
    status.Done();
    bar.SetCurrent(kLambdaSteps);
    return;
  }
  status.Set("updating function...");
  Step("update function code", [&] { lambda.UpdateFunctionCode(config.function_name, zip); });
  bar.Increment();
  status.Done();
}

}  // namespace

// Whole seconds split into h/m/s, and a millisecond remainder becomes a fraction with its trailing
// zeros dropped. Examples: 1500 ms gives total 1 and fraction "500", trimmed to "1.5s"; 3605000 ms
// gives "1h0m5s". Durations under one second stay in ms.
std::string DurationText(std::chrono::milliseconds duration) {
  const int64_t ms = duration.count();
  if (ms < 1000) return std::to_string(ms) + "ms";
  const int64_t total = ms / 1000, hours = total / 3600, minutes = total / 60 % 60;
  std::string seconds = std::to_string(total % 60);
  if (ms % 1000 != 0) {
    // Adding 1000 keeps the leading zeros: 5 ms gives "1005", which becomes "005" and then ".005".
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    seconds += "." + fraction;
  }
  if (hours > 0) return std::to_string(hours) + "h" + std::to_string(minutes) + "m" + seconds + "s";
  if (minutes > 0) return std::to_string(minutes) + "m" + seconds + "s";
  return seconds + "s";
}

void WaitForStable(const aws::Ecs& ecs, const std::string& cluster, const std::string& service,
                   DeployStatus& status, const StableWait& wait, std::stop_token stop) {
  const auto deadline = std::chrono::steady_clock::now() + wait.deadline;
  // The deadline is checked before each poll, so no describe starts after it has passed.
  while (std::chrono::steady_clock::now() <= deadline) {
    json services =
        Step("describe services", [&] { return ecs.DescribeServices(cluster, service); });
    if (services.empty()) throw Error("service " + service + " not found");
    int64_t desired = 0, running = 0, others = 0;
    const json& deployments = encoding::JsonMember(services[0], "deployments");
    bool primary_seen = false;
    // Only the first PRIMARY deployment supplies desired and running counts. Every other
    // deployment's running tasks count as old. Example: PRIMARY 3/1 plus ACTIVE running 2 gives
    // "rolling out: 1/3 new, 2 old draining".
    for (const json& deployment : deployments) {
      if (!primary_seen && deployment.value("status", "") == "PRIMARY") {
        primary_seen = true;
        desired = deployment.value("desiredCount", int64_t{0});
        running = deployment.value("runningCount", int64_t{0});
      } else {
        others += deployment.value("runningCount", int64_t{0});
      }
    }
    const std::string counts = std::to_string(running) + "/" + std::to_string(desired);
    status.Set(others <= 0 ? "stabilizing: " + counts + " tasks running"
                           : "rolling out: " + counts + " new, " + std::to_string(others) +
                                 " old draining");
    // Stable means one deployment only, with all desired tasks running and more than zero desired.
    // A service wanting 0 tasks therefore polls until the deadline.
    if (deployments.size() == 1 && running == desired && desired > 0) return;
    // Pause returns false when the stop is requested during the interval.
    if (!utils::Pause(wait.interval, stop)) throw Error("context canceled");
  }
  throw Error("timed out after " + DurationText(wait.deadline));
}

void DeployEntry(const ServiceConfig& entry, const DeployParams& params, DeployStatus& status,
                 ui::term::Bar& bar, std::stop_token stop) {
  // lambda is checked first, so an entry holding both configs deploys only the function. Every
  // std::exception becomes a failed status carrying its text.
  try {
    if (entry.lambda) {
      DeployLambda(entry, params, status, bar);
    } else if (entry.ecs) {
      DeployEcs(entry, params, status, bar, stop);
    } else {
      status.Skip("no ECS or Lambda config");
      // Skipped entries fill the bar to kEcsSteps whichever kind they are.
      bar.SetCurrent(kEcsSteps);
    }
  } catch (const std::exception& e) {
    status.Fail(e.what());
  }
}

}  // namespace orvo::command::projectcmd
