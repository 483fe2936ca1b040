#include "internal/command/auth/auth.h"

namespace orvo::command::auth {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("auth", "Authentication related commands");
  command->SetLong(
      "Manage authentication: log in via browser-based OAuth flow, check status, and clear "
      "stored credentials.");
  return command;
}

}  // namespace orvo::command::auth
