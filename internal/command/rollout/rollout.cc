/*
 * Builds the `rollout` command group; the five subcommands are created by their factories and
 * attached through SetSubcommands.
 */
#include "internal/command/rollout/rollout.h"

#include "internal/command/rollout/commands.h"

namespace orvo::command::rolloutcmd {

std::unique_ptr<cli::Command> NewCommand() {
  auto command = std::make_unique<cli::Command>("rollout", "Manage version rollouts");
  command->SetLong(
      "Manage version rollouts: create, start, inspect, and abort rolling updates of Corvana "
      "versions across instances.");
  command->SetSubcommands([](cli::Command& children) {
    // Each factory returns a new command, and AddCommand hands its ownership to the group.
    for (auto make : {NewAbortCommand, NewCreateCommand, NewInfoCommand, NewStartCommand,
                      NewUpdateTagsCommand}) {
      children.AddCommand(make());
    }
  });
  return command;
}

}  // namespace orvo::command::rolloutcmd
