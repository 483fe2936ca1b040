/*
 * Builds the infra-ready command, which puts the --id and --outpost-id flags into a
 * NotifyInfraReady request and sends it on the control-plane connection from the configuration;
 * the answer is discarded and nothing is printed.
 */
#include "internal/command/version/commands.h"
#include "internal/config/config.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/controlplane/v202310/version.grpc.pb.h"

namespace orvo::command::versioncmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

// Sent as given: an identifier given as empty text goes out empty.
void NotifyInfraReady(cli::Context& ctx) {
  cp::VersionServiceNotifyInfraReadyRequest request;
  request.set_id(ctx.GetString("id"));
  request.set_outpost_id(ctx.GetString("outpost-id"));
  rpc::CallOn(ConfigFrom(ctx.values)->Controlplane(), &cp::VersionService::Stub::NotifyInfraReady,
              request);
}

}  // namespace

std::unique_ptr<cli::Command> NewInfraReadyCommand() {
  auto command =
      std::make_unique<cli::Command>("infra-ready", "Signal a version that infra is ready");
  // Both flags are required to be present, but either may be empty text and is then sent empty.
  RequiredString(command->Flags(), "id", "ID of the version to signal as ready");
  RequiredString(command->Flags(), "outpost-id", "ID of the outpost to signal as ready");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(NotifyInfraReady);
  return command;
}

}  // namespace orvo::command::versioncmd
