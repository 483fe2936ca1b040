/*
 * Opens an instance's database through the localshell helpers and runs Adminer in Docker against
 * it, using the database credentials, the chosen theme, a local web port and the tunnel's port.
 * While Adminer runs in the foreground, a separate thread is handed the local URL and opens the
 * browser on it. Adminer itself reads only the theme flag; the helpers receive the whole ctx. When
 * Docker returns, the tunnel is checked, and the browser thread is joined when the function leaves
 * its scope.
 */
#include <thread>

#include "internal/command/instance/commands.h"
#include "internal/command/localshell/browser.h"
#include "internal/command/localshell/instance_database.h"
#include "internal/command/localshell/local_port.h"
#include "internal/docker/shells.h"

namespace orvo::command::instancecmd {
namespace {

void Adminer(cli::Context& ctx) {
  const std::string theme = ctx.GetString("theme");
  auto database = localshell::OpenInstanceDatabase(ctx);
  // "8080" is the port handed to LocalPort as its default; the result becomes both Adminer's web
  // port and the browser URL.
  const std::string web_port = localshell::LocalPort(ctx, "8080");
  // A std::jthread requests stop and joins in its destructor, so the opener gets a stop request
  // and is joined whenever Adminer returns or throws. The URL is captured by value.
  std::jthread browser([url = "http://localhost:" + web_port + "/"](std::stop_token stop) {
    localshell::OpenBrowserWhenReady(stop, url);
  });
  const auto& credentials = database.credentials;
  docker::RunAdminer(database.tunnel->ended(), {.username = credentials.database_username(),
                                                .password = credentials.database_password(),
                                                .database = credentials.database_name(),
                                                .design = theme,
                                                .web_port = web_port,
                                                .out = ctx.out,
                                                .database_port = database.tunnel_port});
  // Runs only after RunAdminer has returned, and before the browser thread is stopped and joined
  // at scope exit.
  database.tunnel->ThrowIfEnded();
}

}  // namespace

// random-port defaults to true and theme to dracula; extra positional arguments are accepted.
std::unique_ptr<cli::Command> NewAdminerCommand() {
  auto command = std::make_unique<cli::Command>(
      "adminer", "Execute a Adminer connected to an instance database");
  command->Flags().String("instance-id", "", "", "Instance ID to open the database of");
  command->Flags().Bool("readonly", "", false, "Open a read-only connecion");
  command->Flags().Bool("random-port", "", true, "Use a random local port");
  command->Flags().String("theme", "", "dracula", "Adminer theme");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Adminer);
  return command;
}

}  // namespace orvo::command::instancecmd
