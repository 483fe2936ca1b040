// The subcommands of `cache`, each in the file of its verb; cache.cc attaches them.
#pragma once

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::cachecmd {

std::unique_ptr<cli::Command> NewAnalyzeCommand();
std::unique_ptr<cli::Command> NewRedisCliCommand();

}  // namespace orvo::command::cachecmd
