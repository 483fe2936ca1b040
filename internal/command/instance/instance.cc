#include "internal/command/instance/instance.h"

#include "internal/command/instance/commands.h"

namespace orvo::command::instancecmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto group = std::make_unique<cli::Command>("instance", "Manage Corvana Cloud instances");
  group->SetLong(
      "Manage Corvana Cloud instances: create, inspect, configure domains, environment "
      "variables, and database access.");
  group->AddCommand(NewCreateCommand());
  group->AddCommand(NewInfoCommand());
  group->AddCommand(NewDeleteCommand());
  group->AddCommand(NewGetIdByNameCommand());
  group->AddCommand(NewMigrateCommand());
  group->AddCommand(NewResetCommand());
  group->AddCommand(NewRestoreCommand());
  group->AddCommand(NewRunCommandCommand());
  group->AddCommand(NewSetEnvVarsCommand());
  group->AddCommand(NewSetTagsCommand());
  group->AddCommand(NewConnectDomainCommand());
  group->AddCommand(NewDisconnectDomainCommand());
  group->AddCommand(NewRedirectDomainCommand());
  group->AddCommand(NewMySQLShellCommand());
  group->AddCommand(NewAdminerCommand());
  return group;
}

}  // namespace orvo::command::instancecmd
