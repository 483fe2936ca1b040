#include "internal/command/instancedata/instancedata.h"

namespace orvo::command::instancedatacmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("instance-data", "Instance data related commands");
  return command;
}

}  // namespace orvo::command::instancedatacmd
