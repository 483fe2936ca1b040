#include "internal/command/cache/cache.h"

#include "internal/command/cache/commands.h"

namespace orvo::command::cachecmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("cache", "Manage cache clusters");
  command->AddCommand(NewAnalyzeCommand());
  return command;
}

}  // namespace orvo::command::cachecmd
