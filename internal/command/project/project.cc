#include "internal/command/project/project.h"

#include "internal/cli/help.h"
#include "internal/command/project/commands.h"

namespace orvo::command::projectcmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("project", "Project related commands");
  command->SetAliases({"p"});
  // Its own handler, so that words naming no subcommand print the help too, with success.
  command->SetRun([](cli::Context& ctx) { ctx.out << cli::HelpText(ctx.command); });
  command->SetSubcommands([](cli::Command& children) {
    children.AddCommand(NewBuildCommand());
    children.AddCommand(NewLintCommand());
    children.AddCommand(NewDeployCommand());
    children.AddCommand(NewRunCommand());
  });
  return command;
}

}  // namespace orvo::command::projectcmd
