#include "internal/command/self_update.h"

namespace orvo::command {

std::unique_ptr<cli::Command> NewSelfUpdateCommand() {
  auto command = std::make_unique<cli::Command>("self-update", "Update to the latest version");
  command->SetArgs(cli::NoArgs());
  return command;
}

}  // namespace orvo::command
