/*
 * Builds the `instance mysql-shell` command, which opens the instance's database through a local
 * tunnel and runs an interactive MySQL shell against it on the user's terminal.
 * OpenInstanceDatabase supplies the credentials, the tunnel and its local port. The readonly and
 * random-port flags are declared here but not read in this file; the command context carries them
 * to whatever reads them.
 */
#include <unistd.h>

#include "internal/command/instance/commands.h"
#include "internal/command/localshell/instance_database.h"
#include "internal/docker/shells.h"

namespace orvo::command::instancecmd {
namespace {

void MySQLShell(cli::Context& ctx) {
  auto database = localshell::OpenInstanceDatabase(ctx);
  const auto& credentials = database.credentials;
  // The shell gets the tunnel's ended() signal along with the credentials and port, and reads
  // stdin as a raw descriptor for the interactive session.
  docker::RunMySQLShell(database.tunnel->ended(), {.username = credentials.database_username(),
                                                   .password = credentials.database_password(),
                                                   .database = credentials.database_name(),
                                                   .out = ctx.out,
                                                   .in = STDIN_FILENO,
                                                   .port = database.tunnel_port});
  // Checked only after the shell returns, so a tunnel that ended while the shell ran surfaces here
  // rather than passing as a normal exit.
  database.tunnel->ThrowIfEnded();
}

}  // namespace

std::unique_ptr<cli::Command> NewMySQLShellCommand() {
  auto command = std::make_unique<cli::Command>("mysql-shell",
                                                "Execute a MySQL shell to an instance database");
  command->Flags().String("instance-id", "", "", "Instance ID to connect the mysql shell to");
  command->Flags().Bool("readonly", "", false, "Open a tunnel to the read-only endpoint");
  command->Flags().Bool("random-port", "", true, "Use a random local port");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(MySQLShell);
  return command;
}

}  // namespace orvo::command::instancecmd
