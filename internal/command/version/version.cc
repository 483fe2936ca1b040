#include "internal/command/version/version.h"

namespace orvo::command::versioncmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("version", "Manage Corvana versions");
  return command;
}

}  // namespace orvo::command::versioncmd
