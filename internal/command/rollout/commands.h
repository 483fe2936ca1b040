// The subcommands of `rollout`, each in the file of its verb; rollout.cc attaches them.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::rolloutcmd {

std::unique_ptr<cli::Command> NewAbortCommand();
std::unique_ptr<cli::Command> NewCreateCommand();
std::unique_ptr<cli::Command> NewInfoCommand();
std::unique_ptr<cli::Command> NewStartCommand();
std::unique_ptr<cli::Command> NewUpdateTagsCommand();

// The rollout flag of every command but create.
inline void AddRolloutIdFlag(cli::Command& command) {
  command.Flags().String("rollout-id", "", "", "ID of the rollout");
}

}  // namespace orvo::command::rolloutcmd
