// The local steps of `project run`: which service, which main package, and the compose
// dependencies beside it.
#pragma once

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "internal/command/project/project_file.h"

namespace orvo::command::projectcmd {

// A single choice among the names, in their order; throws when it fails or is aborted.
using ChooseOne =
    std::function<std::string(const std::string& title, const std::vector<std::string>& options)>;

// The service with `ecs` named by `flag`, the only one, or the one chosen. Throws "no ECS
// services found in .orvo.yaml", "service %q not found in .orvo.yaml" and "service selection:
// %w".
const ServiceConfig& SelectEcsService(const std::string& flag, const DeployConfig& config,
                                      const ChooseOne& choose);

// `run.main` when set, else "./cmd/<name>" (the service's name, then its container's) whose
// main.go exists, else "." with a main.go in the project directory. Throws "cannot find main
// package for service %q (tried: %s) — set run.main in .orvo.yaml to configure explicitly".
std::string FindMainPackage(const std::filesystem::path& project_dir, const ServiceConfig& service);

// The first of compose.yaml, compose.yml, docker-compose.yaml, docker-compose.yml in the
// directory; empty when there is none.
std::string FindComposeFile(const std::filesystem::path& project_dir);

// "docker compose down -v" when cleaning, then "docker compose up -d --wait" (with
// "--no-recreate" unless cleaning), in the project directory, output on standard error, bound
// to `stop`. Throws "docker compose down: %w" or the up command's failure.
void EnsureComposeUp(const std::filesystem::path& project_dir, bool clean, std::stop_token stop);

}  // namespace orvo::command::projectcmd
