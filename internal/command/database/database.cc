#include "internal/command/database/database.h"

namespace orvo::command::database {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("database", "Manage MySQL database clusters");
  return command;
}

}  // namespace orvo::command::database
