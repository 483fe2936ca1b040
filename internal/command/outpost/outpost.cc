#include "internal/command/outpost/outpost.h"

namespace orvo::command::outpostcmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("outpost", "Manage outposts");
  return command;
}

}  // namespace orvo::command::outpostcmd
