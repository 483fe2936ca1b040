#include "internal/command/cache/cache.h"

namespace orvo::command::cachecmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("cache", "Manage cache clusters");
  return command;
}

}  // namespace orvo::command::cachecmd
