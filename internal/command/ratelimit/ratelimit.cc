#include "internal/command/ratelimit/ratelimit.h"

namespace orvo::command::ratelimitcmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command =
      std::make_unique<cli::Command>("rate-limit", "Manage rate-limit rules for HTTP requests");
  return command;
}

}  // namespace orvo::command::ratelimitcmd
