#include "internal/command/instance/instance.h"

namespace orvo::command::instance {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("instance", "Manage Corvana Cloud instances");
  return command;
}

}  // namespace orvo::command::instance
