/*
 * Defines `rollout abort`, which resolves the rollout from the rollout-id flag through the picker
 * and sends one Abort call to the control plane, printing nothing on success.
 */
#include "internal/command/rollout/commands.h"
#include "internal/config/config.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/controlplane/v202310/rollout.grpc.pb.h"

namespace orvo::command::rolloutcmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

void Abort(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto channel = config->Controlplane();
  auto rollout = picker::RolloutFlag(*config, ctx, "rollout-id");
  cp::RolloutServiceAbortRequest request;
  request.set_id(rollout->id());
  rpc::CallOn(channel, &cp::RolloutService::Stub::Abort, request);
}

}  // namespace

std::unique_ptr<cli::Command> NewAbortCommand() {
  auto command = std::make_unique<cli::Command>("abort", "Abort a rollout");
  AddRolloutIdFlag(*command);
  // ArbitraryArgs lets extra positional words through unread; the test runs abort with "extra" and
  // expects success.
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Abort);
  return command;
}

}  // namespace orvo::command::rolloutcmd
