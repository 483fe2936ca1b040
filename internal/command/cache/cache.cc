#include "internal/command/cache/cache.h"

namespace orvo::command::cache {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("cache", "Manage cache clusters");
  return command;
}

}  // namespace orvo::command::cache
