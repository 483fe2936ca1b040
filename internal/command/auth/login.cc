#include <stop_token>

#include "internal/command/auth/commands.h"
#include "internal/config/config.h"
#include "internal/error.h"

namespace orvo::command::authcmd {
namespace {

void Login(cli::Context& ctx) {
  auto sign_in = ConfigFrom(ctx.values)->GetAuthClient();
  // The root context never ends: the flow waits for the browser or an interrupt.
  Step("authenticating", [&] { sign_in->ReAuthenticate(std::stop_token()); });
}

}  // namespace

std::unique_ptr<cli::Command> NewLoginCommand() {
  auto command = std::make_unique<cli::Command>("login", "Authenticate with Stellarch");
  command->SetExample("  # Log in via browser-based OAuth\n  orvo auth login")
      .SetArgs(cli::ArbitraryArgs())
      .SetRun(Login);
  return command;
}

}  // namespace orvo::command::authcmd
