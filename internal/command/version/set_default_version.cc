/*
 * Implements `version set-default-version`. It sends the ID flag in a SetDefaultVersion request
 * over the outpost channel that DefaultVersionOutpost picks from the context, and prints nothing
 * when the call succeeds.
 */
#include "internal/command/version/commands.h"
#include "internal/command/version/default_outpost.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/outpost/v202307/version.grpc.pb.h"

namespace orvo::command::versioncmd {
namespace {

namespace op = ::corvana::stellarch::v202307;

void SetDefaultVersion(cli::Context& ctx) {
  op::VersionServiceSetDefaultVersionRequest request;
  request.set_id(ctx.GetString("id"));
  // The outpost is not named by a flag of this command. DefaultVersionOutpost(ctx) decides which
  // outpost's channel gets the call.
  rpc::CallOn(DefaultVersionOutpost(ctx), &op::VersionService::Stub::SetDefaultVersion, request);
}

}  // namespace

std::unique_ptr<cli::Command> NewSetDefaultVersionCommand() {
  auto command = std::make_unique<cli::Command>("set-default-version", "Set version as default");
  RequiredString(command->Flags(), "id", "ID of the version to make the default of the outpost");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(SetDefaultVersion);
  return command;
}

}  // namespace orvo::command::versioncmd
