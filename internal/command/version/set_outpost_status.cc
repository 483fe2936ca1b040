/*
 * Implements `version set-outpost-status`. It reads the version and outpost IDs and checks them
 * with CheckVersionAndOutpost before reading the status. It then opens the control-plane channel
 * in a labelled step and sends the three values in one SetOutpostStatus call.
 */
#include "internal/command/version/checks.h"
#include "internal/command/version/commands.h"
#include "internal/config/config.h"
#include "internal/error.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/controlplane/v202310/version.grpc.pb.h"

namespace orvo::command::versioncmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

void SetOutpostStatus(cli::Context& ctx) {
  cp::VersionServiceSetOutpostStatusRequest request;
  request.set_id(ctx.GetString("version-id"));
  request.set_outpost_id(ctx.GetString("outpost-id"));
  CheckVersionAndOutpost(request.id(), request.outpost_id());
  // The status text is not checked here and is sent as given.
  request.set_status(ctx.GetString("status"));
  // Only a failure to make the channel gets the "failed to connect to control plane" prefix.
  // Errors from the call below are not wrapped by this step.
  auto channel = Step("failed to connect to control plane",
                      [&] { return ConfigFrom(ctx.values)->Controlplane(); });
  rpc::CallOn(channel, &cp::VersionService::Stub::SetOutpostStatus, request);
  ctx.out << "Status updated successfully\n";
}

}  // namespace

std::unique_ptr<cli::Command> NewSetOutpostStatusCommand() {
  auto command = std::make_unique<cli::Command>("set-outpost-status",
                                                "Set status for a specific version and outpost");
  cli::FlagSet& flags = command->Flags();
  RequiredString(flags, "version-id", "ID of the version");
  RequiredString(flags, "outpost-id", "ID of the outpost");
  RequiredString(flags, "status", "Status of the tests");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(SetOutpostStatus);
  return command;
}

}  // namespace orvo::command::versioncmd
