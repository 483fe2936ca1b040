#include "internal/command/backup/backup.h"

namespace orvo::command::backupcmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("backup", "Manage instance backups");
  return command;
}

}  // namespace orvo::command::backupcmd
