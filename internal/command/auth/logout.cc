#include <filesystem>

#include "internal/auth/state_file.h"
#include "internal/command/auth/commands.h"
#include "internal/config/config.h"
#include "internal/error.h"

namespace orvo::command::authcmd {
namespace {

// Removes a state file that cannot be read, so a broken file never locks the user out.
void ClearUnreadable(const auth::StateFileError& unreadable) {
  std::error_code error;
  if (!std::filesystem::remove(unreadable.path(), error) && error) {
    throw Error("clearing authentication: remove " + unreadable.path().string() + ": " +
                error.message());
  }
}

void Logout(cli::Context& ctx) {
  std::shared_ptr<auth::Auth> sign_in;
  try {
    sign_in = ConfigFrom(ctx.values)->GetAuthClient();
  } catch (const std::exception& error) {
    const auto* unreadable = ErrorAs<auth::StateFileError>(error);
    if (unreadable == nullptr) throw;
    ClearUnreadable(*unreadable);
    return;
  }
  Step("clearing authentication", [&] { sign_in->Clear(); });
}

}  // namespace

std::unique_ptr<cli::Command> NewLogoutCommand() {
  auto command = std::make_unique<cli::Command>("logout", "Clear login information");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Logout);
  return command;
}

}  // namespace orvo::command::authcmd
