#include "internal/command/auth/auth.h"

#include <filesystem>
#include <stop_token>

#include "internal/auth/state_file.h"
#include "internal/config.h"
#include "internal/error.h"

namespace orvo::command::authcmd {
namespace {

void Login(cli::Context& ctx) {
  auto sign_in = ConfigFrom(ctx.values)->GetAuthClient();
  // The root context never ends: the flow waits for the browser or an interrupt.
  Step("authenticating", [&] { sign_in->ReAuthenticate(std::stop_token()); });
}

// Removes a state file that cannot be read, so a broken file never locks the user out.
void ClearUnreadable(const orvo::auth::StateFileError& unreadable) {
  std::error_code error;
  if (!std::filesystem::remove(unreadable.path(), error) && error) {
    throw Error("clearing authentication: remove " + unreadable.path().string() + ": " +
                error.message());
  }
}

void Logout(cli::Context& ctx) {
  std::shared_ptr<orvo::auth::Auth> sign_in;
  try {
    sign_in = ConfigFrom(ctx.values)->GetAuthClient();
  } catch (const std::exception& error) {
    const auto* unreadable = ErrorAs<orvo::auth::StateFileError>(error);
    if (unreadable == nullptr) throw;
    ClearUnreadable(*unreadable);
    return;
  }
  Step("clearing authentication", [&] { sign_in->Clear(); });
}

void Status(cli::Context& ctx) {
  auto sign_in = ConfigFrom(ctx.values)->GetAuthClient();
  ctx.out << (sign_in->IsAuthenticated() ? "Authenticated" : "Not authenticated") << "\n";
}

}  // namespace

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("auth", "Authentication related commands");
  command->SetLong(
      "Manage authentication: log in via browser-based OAuth flow, check status, and clear "
      "stored credentials.");

  auto login = std::make_unique<cli::Command>("login", "Authenticate with Stellarch");
  login->SetExample("  # Log in via browser-based OAuth\n  orvo auth login")
      .SetArgs(cli::ArbitraryArgs())
      .SetRun(Login);
  auto logout = std::make_unique<cli::Command>("logout", "Clear login information");
  logout->SetArgs(cli::ArbitraryArgs()).SetRun(Logout);
  auto status = std::make_unique<cli::Command>("status", "Show current authentication status");
  status->SetArgs(cli::ArbitraryArgs()).SetRun(Status);

  command->AddCommand(std::move(login));
  command->AddCommand(std::move(logout));
  command->AddCommand(std::move(status));
  return command;
}

}  // namespace orvo::command::authcmd
