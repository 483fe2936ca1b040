#include "internal/command/instance/instance.h"

namespace orvo::command::instancecmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("instance", "Manage Corvana Cloud instances");
  return command;
}

}  // namespace orvo::command::instancecmd
