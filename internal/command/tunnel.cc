#include "internal/command/tunnel.h"

#include <ostream>

#include "internal/cli/help.h"

namespace orvo::command {

std::unique_ptr<cli::Command> NewTunnelCommand() {
  auto command = std::make_unique<cli::Command>("tunnel [remote-hostname] [remote-port]",
                                                "Establish a tunnel to a AWS resource");
  // Until the tunnel itself is built the command shows its help.
  command->SetArgs(cli::ExactArgs(2)).SetRun([](cli::Context& ctx) {
    ctx.out << cli::HelpText(ctx.command);
  });
  return command;
}

}  // namespace orvo::command
