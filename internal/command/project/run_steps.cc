/*
 * Works out the local pieces of `project run`: which ECS service to run, which Go main package
 * starts it, whether a compose file sits in the project directory, and how to bring its
 * dependencies up. Service selection filters the config down to services with `ecs`, then picks by
 * flag, by being the only one, or through the supplied chooser. The compose steps share `Compose`,
 * so every docker call runs in the project directory with output on standard error.
 */
#include "internal/command/project/run_steps.h"

#include "internal/encoding/quote.h"
#include "internal/error.h"
#include "internal/process/process.h"

namespace orvo::command::projectcmd {
namespace {

namespace fs = std::filesystem;

// Prefixes `args` with "docker compose". Standard input is null, so compose cannot read from the
// terminal.
process::Command Compose(const fs::path& dir, std::vector<std::string> args) {
  std::vector<std::string> argv = {"docker", "compose"};
  argv.insert(argv.end(), args.begin(), args.end());
  return {.argv = std::move(argv),
          .cwd = dir,
          .in = process::Input::kNull,
          .out = process::Output::kStderr,
          .err = process::Output::kStderr};
}

}  // namespace

const ServiceConfig& SelectEcsService(const std::string& flag, const DeployConfig& config,
                                      const ChooseOne& choose) {
  // These are pointers into `config.services`, so the returned reference is valid only while
  // `config` lives.
  std::vector<const ServiceConfig*> candidates;
  for (const ServiceConfig& service : config.services) {
    if (service.ecs) candidates.push_back(&service);
  }
  if (candidates.empty()) throw Error("no ECS services found in .orvo.yaml");
  std::string name = flag;
  // With no flag, a lone candidate is returned without calling `choose`, so a null chooser is
  // allowed here.
  if (name.empty() && candidates.size() == 1) return *candidates[0];
  if (name.empty()) {
    std::vector<std::string> names;
    for (const ServiceConfig* candidate : candidates) names.push_back(candidate->name);
    // The chooser's failure is rethrown under the label, as in "service selection: user aborted".
    name = Step("service selection", [&] { return choose("Select service to run", names); });
  }
  for (const ServiceConfig* candidate : candidates) {
    if (candidate->name == name) return *candidate;
  }
  // This is also reached for a flag that names a service without `ecs`, since only candidates are
  // searched.
  throw Error("service " + encoding::Quote(name) + " not found in .orvo.yaml");
}

std::string FindMainPackage(const fs::path& project_dir, const ServiceConfig& service) {
  // `run.main` is returned without checking that it exists on disk.
  if (service.run && !service.run->main.empty()) return service.run->main;
  std::vector<std::string> names = {service.name};
  // The container name is tried only when it differs from the service name. For api with container
  // api-server, the order is cmd/api, then cmd/api-server, then the root.
  if (service.ecs && !service.ecs->container.empty() && service.ecs->container != service.name) {
    names.push_back(service.ecs->container);
  }
  std::string tried;
  for (const std::string& name : names) {
    if (HasEntry(project_dir / "cmd" / name / "main.go")) return "./cmd/" + name;
    // The list ends in ", ", and the message appends ".", giving "(tried: cmd/api, cmd/api-server,
    // .)".
    tried += "cmd/" + name + ", ";
  }
  if (HasEntry(project_dir / "main.go")) return ".";
  throw Error("cannot find main package for service " + encoding::Quote(service.name) +
              " (tried: " + tried + ".) — set run.main in .orvo.yaml to configure explicitly");
}

std::string FindComposeFile(const fs::path& project_dir) {
  // Earlier names win when several files exist.
  for (const char* name :
       {"compose.yaml", "compose.yml", "docker-compose.yaml", "docker-compose.yml"}) {
    if (HasEntry(project_dir / name)) return name;
  }
  return "";
}

void EnsureComposeUp(const fs::path& project_dir, bool clean, std::stop_token stop) {
  // "-v" also removes the volumes, so a clean run starts from empty data.
  if (clean) {
    Step("docker compose down", [&] {
      process::Run(Compose(project_dir, {"down", "-v"}), stop).Check();
    });
  }
  std::vector<std::string> up = {"up", "-d", "--wait"};
  // Without cleaning, "--no-recreate" leaves running containers as they are.
  if (!clean) up.push_back("--no-recreate");
  // The up step is not wrapped in a label, so its failure keeps its own text.
  process::Run(Compose(project_dir, up), stop).Check();
}

}  // namespace orvo::command::projectcmd
