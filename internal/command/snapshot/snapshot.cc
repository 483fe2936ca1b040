#include "internal/command/snapshot/snapshot.h"

namespace orvo::command::snapshotcmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("snapshot", "Snapshot management commands");
  return command;
}

}  // namespace orvo::command::snapshotcmd
