/*
 * Picks the outpost through the picker using the outpost setting, then opens a channel to it,
 * passing an empty id when the picker yields no outpost.
 */
#include "internal/command/version/default_outpost.h"

#include "internal/config/config.h"
#include "internal/picker/resources.h"
#include "sdk/api/controlplane/v202310/outpost.pb.h"

namespace orvo::command::versioncmd {

std::shared_ptr<::grpc::Channel> DefaultVersionOutpost(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto outpost = picker::Outpost(*config, config->Options().outpost);
  return config->Outpost(outpost ? outpost->id() : "");
}

}  // namespace orvo::command::versioncmd
