#include "internal/command/info.h"

namespace orvo::command {

std::unique_ptr<cli::Command> NewInfoCommand() {
  auto command = std::make_unique<cli::Command>("info", "Check connectivity");
  command->SetLong(
      "This command establishes a connection to the healthcheck service of the\n"
      "Stellarch and measures the latency for the call.\n\n"
      "This section will get more useful information during development.");
  return command;
}

}  // namespace orvo::command
