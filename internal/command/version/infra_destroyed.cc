/*
 * Builds the infra-destroyed command, which puts the --id and --outpost-id flags into a
 * NotifyInfraDestroyed request and sends it on the control-plane connection from the
 * configuration; the answer is discarded and nothing is printed.
 */
#include "internal/command/version/commands.h"
#include "internal/config/config.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/controlplane/v202310/version.grpc.pb.h"

namespace orvo::command::versioncmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

// Sent as given: an identifier given as empty text goes out empty.
void NotifyInfraDestroyed(cli::Context& ctx) {
  cp::VersionServiceNotifyInfraDestroyedRequest request;
  request.set_id(ctx.GetString("id"));
  request.set_outpost_id(ctx.GetString("outpost-id"));
  rpc::CallOn(ConfigFrom(ctx.values)->Controlplane(),
              &cp::VersionService::Stub::NotifyInfraDestroyed, request);
}

}  // namespace

std::unique_ptr<cli::Command> NewInfraDestroyedCommand() {
  auto command =
      std::make_unique<cli::Command>("infra-destroyed", "Signal a version that infra is destroyed");
  // Both flags are required to be present, but either may be empty text and is then sent empty.
  RequiredString(command->Flags(), "id", "ID of the version to signal as destroyed");
  RequiredString(command->Flags(), "outpost-id", "ID of the outpost to signal as destroyed");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(NotifyInfraDestroyed);
  return command;
}

}  // namespace orvo::command::versioncmd
