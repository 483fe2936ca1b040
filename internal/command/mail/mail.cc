/*
 * Assembles the mail command group under its long description and attaches the create, delete, get
 * and list configuration subcommands as its children, in that order.
 */
#include "internal/command/mail/mail.h"

#include "internal/command/mail/commands.h"

namespace orvo::command::mailcmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("mail", "Manage mail configurations for instances");
  command->SetLong(
      "Manage mail configurations for instances: create, delete, and inspect mail sending "
      "setups.");
  command->SetSubcommands([](cli::Command& children) {
    children.AddCommand(NewCreateConfigCommand());
    children.AddCommand(NewDeleteConfigCommand());
    children.AddCommand(NewGetConfigCommand());
    children.AddCommand(NewListConfigsCommand());
  });
  return command;
}

}  // namespace orvo::command::mailcmd
