/*
 * Builds a command that asks the control plane's version service to start one version, named by
 * its required id flag. No confirmation is printed.
 */
#include "internal/command/version/commands.h"
#include "internal/config/config.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/controlplane/v202310/version.grpc.pb.h"

namespace orvo::command::versioncmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

// Sent as given: an identifier given as empty text goes out empty.
void Start(cli::Context& ctx) {
  cp::VersionServiceStartRequest request;
  request.set_id(ctx.GetString("id"));
  // With no Config in the context, ConfigFrom makes a fresh one over the process-wide registry,
  // which shares the cached connection.
  rpc::CallOn(ConfigFrom(ctx.values)->Controlplane(), &cp::VersionService::Stub::Start, request);
}

}  // namespace

std::unique_ptr<cli::Command> NewStartCommand() {
  auto command = std::make_unique<cli::Command>("start", "Start the version infrastructure");
  RequiredString(command->Flags(), "id", "ID of the version to start");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Start);
  return command;
}

}  // namespace orvo::command::versioncmd
