#include "internal/command/project/project.h"

namespace orvo::command::projectcmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("project", "Project related commands");
  command->SetAliases({"p"});
  return command;
}

}  // namespace orvo::command::projectcmd
