// Which deploy entries a deploy makes: the services chosen by flag, all or a prompt, services
// that run in every outpost once per chosen target, and functions once per region.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "internal/command/project/project_file.h"

namespace orvo::command::projectcmd {

struct DeploySelection {
  std::vector<std::string> services;  // the `services` flag
  std::vector<std::string> outposts;  // the `outposts` flag
  // The ticked options, in option order; throws when the prompt fails.
  std::function<std::vector<std::string>(const std::string& title,
                                         const std::vector<std::string>& options)>
      multi_select;
  // The outpost targets of the environment; its errors are worded already.
  std::function<std::vector<std::string>()> fetch_targets;
};

// The entries before the per-region expansion, in file order (targets in their order). Throws
// "none of the provided services were found in the config", "failed to select services: %w",
// fetch_targets' error, "none of the provided outpost targets were found for the selected
// services" and "failed to select outpost targets: %w". The line about no targets goes to `out`.
std::vector<ServiceConfig> SelectServices(const DeployConfig& config, const std::string& env,
                                          const DeploySelection& selection, std::ostream& out);

// Every entry with a function and at least one region becomes one entry per region.
std::vector<ServiceConfig> ExpandServices(const std::vector<ServiceConfig>& entries);

}  // namespace orvo::command::projectcmd
