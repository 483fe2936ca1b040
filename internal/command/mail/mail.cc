#include "internal/command/mail/mail.h"

namespace orvo::command::mailcmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("mail", "Manage mail configurations for instances");
  return command;
}

}  // namespace orvo::command::mailcmd
