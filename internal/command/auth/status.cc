/*
 * Reads the auth client from the configuration and prints whether it is authenticated; the status
 * command accepts any arguments and ignores them.
 */
#include "internal/command/auth/commands.h"
#include "internal/config/config.h"

namespace orvo::command::authcmd {
namespace {

void Status(cli::Context& ctx) {
  auto sign_in = ConfigFrom(ctx.values)->GetAuthClient();
  // The auth tests show that this check sends no refresh request.
  ctx.out << (sign_in->IsAuthenticated() ? "Authenticated" : "Not authenticated") << "\n";
}

}  // namespace

std::unique_ptr<cli::Command> NewStatusCommand() {
  auto command = std::make_unique<cli::Command>("status", "Show current authentication status");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Status);
  return command;
}

}  // namespace orvo::command::authcmd
