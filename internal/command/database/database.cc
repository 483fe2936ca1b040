#include "internal/command/database/database.h"

namespace orvo::command::databasecmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("database", "Manage MySQL database clusters");
  return command;
}

}  // namespace orvo::command::databasecmd
