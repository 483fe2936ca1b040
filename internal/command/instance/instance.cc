/*
 * Builds the `instance` command group: its name, its short and long text, and its fifteen
 * subcommands. The subcommands are attached through a callback given to the group. The group sets
 * no run function here; run alone it prints its help, which shows the long text and every
 * subcommand.
 */
#include "internal/command/instance/instance.h"

#include "internal/command/instance/commands.h"

namespace orvo::command::instancecmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto group = std::make_unique<cli::Command>("instance", "Manage Corvana Cloud instances");
  group->SetLong(
      "Manage Corvana Cloud instances: create, inspect, configure domains, environment "
      "variables, and database access.");
  // The callback receives the group and adds each child to it; when the callback runs is up to
  // cli::Command.
  group->SetSubcommands([](cli::Command& children) {
    children.AddCommand(NewCreateCommand());
    children.AddCommand(NewInfoCommand());
    children.AddCommand(NewDeleteCommand());
    children.AddCommand(NewGetIdByNameCommand());
    children.AddCommand(NewMigrateCommand());
    children.AddCommand(NewResetCommand());
    children.AddCommand(NewRestoreCommand());
    children.AddCommand(NewRunCommandCommand());
    children.AddCommand(NewSetEnvVarsCommand());
    children.AddCommand(NewSetTagsCommand());
    children.AddCommand(NewConnectDomainCommand());
    children.AddCommand(NewDisconnectDomainCommand());
    children.AddCommand(NewRedirectDomainCommand());
    children.AddCommand(NewMySQLShellCommand());
    children.AddCommand(NewAdminerCommand());
  });
  return group;
}

}  // namespace orvo::command::instancecmd
