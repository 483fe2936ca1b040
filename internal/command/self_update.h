// The `self-update` command: replaces the tool's own executable with the latest released build.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include "internal/aws/config.h"
#include "internal/cli/command.h"
#include "internal/config/config.h"

namespace orvo::command {

struct SelfUpdateOptions {
  // The running executable's path; nothing when it cannot be found. Default: /proc/self/exe.
  std::function<std::optional<std::filesystem::path>()> executable;
  // The signed-in user's cloud configuration, sign-in lines to `err`. Default: the process's
  // cloud identity. It is copied, never changed.
  std::function<std::shared_ptr<const aws::Config>(std::ostream& err)> aws_config;
};

// The released build's storage key for this build's system and architecture.
std::string StorageKey();

// Checks the published checksum and, when it differs, downloads, verifies and swaps in the new
// build, from the bucket of the setting "release-bucket". Throws orvo::Error; on any failure the
// executable is the old one.
void SelfUpdate(const Config& settings, std::ostream& out, std::ostream& err,
                const SelfUpdateOptions& options);

std::unique_ptr<cli::Command> NewSelfUpdateCommand(SelfUpdateOptions options = {});

}  // namespace orvo::command
