#include "internal/auth/oauth.h"
#include "internal/auth/state_file.h"
#include "internal/command/auth/commands.h"
#include "internal/config/config.h"
#include "internal/error.h"

namespace orvo::command::authcmd {
namespace {

void Logout(cli::Context& ctx) {
  // The client credentials keep nothing to forget.
  if (ConfigFrom(ctx.values)->UsesClientCredentials()) return;
  // Removed unread: a broken or planted file never locks the user out.
  Step("clearing authentication", [] { auth::RemoveStateFile(auth::OAuth::DefaultStateFile()); });
}

}  // namespace

std::unique_ptr<cli::Command> NewLogoutCommand() {
  auto command = std::make_unique<cli::Command>("logout", "Clear login information");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Logout);
  return command;
}

}  // namespace orvo::command::authcmd
