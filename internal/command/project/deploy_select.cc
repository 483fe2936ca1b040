/*
 * Decides which services a deploy runs and turns them into deploy entries. SelectServices takes
 * the names from the services flag, from the only service, or from a prompt, and keeps the
 * matching services in file order. Only when one of those services runs on outposts does it fetch
 * the targets and pick them by the outposts flag or a prompt. Each outpost service then becomes
 * one entry per target. ExpandServices then splits each function into one entry per region. Flag
 * values are matched through Named, where a lone "all" takes every candidate.
 */
#include "internal/command/project/deploy_select.h"

#include <algorithm>

#include "internal/error.h"

namespace orvo::command::projectcmd {
namespace {

bool Contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// "all" counts only as the flag's single value.
bool IsAll(const std::vector<std::string>& flag) { return flag.size() == 1 && flag[0] == "all"; }

// The candidates the flag names, in candidate order; every candidate for "all".
std::vector<std::string> Named(const std::vector<std::string>& candidates,
                               const std::vector<std::string>& flag) {
  // The result follows candidate order and drops unknown flag values. For example, flag {"resize",
  // "nope"} over {api, worker, resize} gives {resize}, and a value repeated in the flag still
  // yields one match.
  if (IsAll(flag)) return candidates;
  std::vector<std::string> chosen;
  for (const std::string& candidate : candidates) {
    if (Contains(flag, candidate)) chosen.push_back(candidate);
  }
  return chosen;
}

std::vector<std::string> ChooseNames(const DeployConfig& config, const DeploySelection& selection) {
  std::vector<std::string> names;
  for (const ServiceConfig& service : config.services) names.push_back(service.name);
  if (!selection.services.empty()) {
    std::vector<std::string> chosen = Named(names, selection.services);
    // Throws only when nothing matched; a flag with some unknown names still passes.
    if (chosen.empty()) throw Error("none of the provided services were found in the config");
    return chosen;
  }
  // A lone service is taken without a prompt.
  if (names.size() == 1) return names;
  return Step("failed to select services",
              [&] { return selection.multi_select("Select services to deploy", names); });
}

std::vector<std::string> ChooseTargets(const DeploySelection& selection, std::ostream& out) {
  // Targets are fetched before the flag is looked at, so the notice prints even with a flag. With
  // no targets a flag matches nothing, "all" included, and throws; without a flag the prompt is
  // shown with no options.
  std::vector<std::string> targets = selection.fetch_targets();
  if (targets.empty()) out << "No outpost targets found for the current environment.\n";
  if (!selection.outposts.empty()) {
    std::vector<std::string> chosen = Named(targets, selection.outposts);
    if (chosen.empty()) {
      throw Error("none of the provided outpost targets were found for the selected services");
    }
    return chosen;
  }
  return Step("failed to select outpost targets", [&] {
    return selection.multi_select("Select outpost targets to deploy to", targets);
  });
}

}  // namespace

std::vector<ServiceConfig> SelectServices(const DeployConfig& config, const std::string& env,
                                          const DeploySelection& selection, std::ostream& out) {
  std::vector<std::string> names = ChooseNames(config, selection);
  std::vector<ServiceConfig> collected;
  for (const ServiceConfig& service : config.services) {
    if (Contains(names, service.name)) collected.push_back(service);
  }
  // No outpost service among the chosen means the targets are never fetched.
  if (std::none_of(collected.begin(), collected.end(),
                   [](const ServiceConfig& s) { return s.outpost; })) {
    return collected;
  }
  std::vector<std::string> targets = ChooseTargets(selection, out);
  std::vector<ServiceConfig> entries;
  for (const ServiceConfig& service : collected) {
    if (!service.outpost) {
      entries.push_back(service);
      continue;
    }
    for (const std::string& target : targets) {
      ServiceConfig entry = service;
      // Target "op2" and service "worker" give "op2 (worker)". The profile below replaces the
      // whole map, keeping only the current environment's key. With no targets chosen, the outpost
      // service yields no entry at all.
      entry.name = target + " (" + service.name + ")";
      // The outpost's identifier is also the name of the cloud profile that reaches it.
      entry.profile = {{env, target}};
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

std::vector<ServiceConfig> ExpandServices(const std::vector<ServiceConfig>& entries) {
  std::vector<ServiceConfig> expanded;
  for (const ServiceConfig& entry : entries) {
    // An entry with no function, or a function without regions, passes through unchanged.
    if (!entry.lambda || entry.lambda->regions.empty()) {
      expanded.push_back(entry);
      continue;
    }
    for (const std::string& region : entry.lambda->regions) {
      ServiceConfig copy = entry;
      copy.name = entry.name + " (" + region + ")";
      // Keeps the function name and arch but narrows the regions to this one; the input entries
      // stay untouched since each is copied.
      copy.lambda = LambdaConfig{entry.lambda->function_name, {region}, entry.lambda->arch};
      expanded.push_back(std::move(copy));
    }
  }
  return expanded;
}

}  // namespace orvo::command::projectcmd
