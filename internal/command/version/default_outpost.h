// The outpost of the default-version commands: the one the outpost setting names, else the one
// the user chooses.
#pragma once

#include <grpcpp/channel.h>

#include <memory>

#include "internal/cli/command.h"

namespace orvo::command::versioncmd {

// That outpost's connection. Throws the errors of the outpost picker and of the connection
// unchanged.
std::shared_ptr<::grpc::Channel> DefaultVersionOutpost(cli::Context& ctx);

}  // namespace orvo::command::versioncmd
