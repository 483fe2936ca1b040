/*
 * Builds the image-ready command, which sends the --id flag in a NotifyImageReady request on the
 * control-plane connection from the configuration; the answer is discarded and nothing is printed.
 */
#include "internal/command/version/commands.h"
#include "internal/config/config.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/controlplane/v202310/version.grpc.pb.h"

namespace orvo::command::versioncmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

// Sent as given: an identifier given as empty text goes out empty.
void NotifyImageReady(cli::Context& ctx) {
  cp::VersionServiceNotifyImageReadyRequest request;
  request.set_id(ctx.GetString("id"));
  rpc::CallOn(ConfigFrom(ctx.values)->Controlplane(), &cp::VersionService::Stub::NotifyImageReady,
              request);
}

}  // namespace

std::unique_ptr<cli::Command> NewImageReadyCommand() {
  auto command =
      std::make_unique<cli::Command>("image-ready", "Signal a version that image is ready");
  // Leaving the flag out fails before the run, but an empty value passes and is sent.
  RequiredString(command->Flags(), "id", "ID of the version to signal as ready");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(NotifyImageReady);
  return command;
}

}  // namespace orvo::command::versioncmd
