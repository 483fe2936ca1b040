#include "internal/command/rollout/rollout.h"

namespace orvo::command::rolloutcmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("rollout", "Manage version rollouts");
  return command;
}

}  // namespace orvo::command::rolloutcmd
