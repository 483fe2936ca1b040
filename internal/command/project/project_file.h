// The project file ".orvo.yaml": its records, how it is found (upwards from the working
// directory) and read, and the repository root that build and lint run in.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvo::command::projectcmd {

inline constexpr const char* kProjectFileName = ".orvo.yaml";

struct EcsServiceConfig {
  std::string cluster = {};
  std::string service = {};
  std::string container = {};
  std::string task_definition = {};  // key "taskdefinition"; a family name for deploy
  std::string tag_suffix = {};
};

struct LambdaConfig {
  std::string function_name = {};
  std::vector<std::string> regions = {};
  std::string arch = {};  // empty: "arm64"
};

struct RunConfig {
  std::string main = {};
  std::vector<std::string> args = {};
};

struct ServiceConfig {
  std::string name = {};
  std::map<std::string, std::string> profile = {};  // environment name -> cloud profile
  bool outpost = false;
  std::optional<EcsServiceConfig> ecs = std::nullopt;
  std::optional<LambdaConfig> lambda = std::nullopt;
  std::optional<RunConfig> run = std::nullopt;
};

struct LintConfig {
  std::string args;  // one extra argument, never split
};

struct DeployConfig {
  std::vector<ServiceConfig> services;
  std::optional<LintConfig> lint;
  std::map<std::string, std::string> local_env;
};

struct LoadedProject {
  DeployConfig config;
  std::filesystem::path dir;  // the directory that holds the project file
};

// Decodes the file's text. Unknown keys are ignored, missing ones stay empty; a value of the
// wrong kind throws orvo::Error. An empty text has no services.
DeployConfig ParseProjectFile(const std::string& text);

// The project file in `start` or the nearest directory above it (any kind of entry counts).
// Throws ".orvo.yaml not found in <start> or any parent directory".
std::filesystem::path FindConfigFile(const std::filesystem::path& start);

// Whether the file system can report the status of `path`, whatever kind of entry it is.
bool HasEntry(const std::filesystem::path& path);

// Finds, reads and decodes the project file from `cwd` (default: the working directory). Only a
// regular file owned by the user or by root and not writable by anyone is read. Throws "failed to
// get current directory: %w", FindConfigFile's error, "failed to read config file %s: %w" (also
// for a file refused) and "failed to parse config file: %w".
LoadedProject LoadConfig(const std::optional<std::filesystem::path>& cwd = std::nullopt);

// The nearest directory from the working directory upwards that holds ".git" (a directory or a
// file), else the working directory itself. Throws "failed to get current directory: %w".
std::filesystem::path FindProjectRoot();

}  // namespace orvo::command::projectcmd
