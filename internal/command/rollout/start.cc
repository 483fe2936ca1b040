/*
 * Defines `rollout start`, which resolves the rollout, checks the concurrency flag and sends one
 * Start call with both. It prints nothing on success.
 */
#include "internal/command/rollout/commands.h"
#include "internal/config/config.h"
#include "internal/error.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/controlplane/v202310/rollout.grpc.pb.h"

namespace orvo::command::rolloutcmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

// A first start and a restart alike.
void Start(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto channel = config->Controlplane();
  auto rollout = picker::RolloutFlag(*config, ctx, "rollout-id");
  int64_t concurrency = ctx.GetInt64("concurrency");
  // Runs after the rollout lookup but before the Start call, so 0 or -3 fails with no rollout
  // method called beyond the picker's Search.
  if (concurrency <= 0) throw Error("concurrency must be greater than 0");
  cp::RolloutServiceStartRequest request;
  request.set_id(rollout->id());
  request.set_concurrency(concurrency);
  rpc::CallOn(channel, &cp::RolloutService::Stub::Start, request);
}

}  // namespace

std::unique_ptr<cli::Command> NewStartCommand() {
  auto command =
      std::make_unique<cli::Command>("start", "(Re)Start a rollout with given concurrency");
  AddRolloutIdFlag(*command);
  // The default of 1 is what a start without the flag sends.
  command->Flags().Int64("concurrency", "", 1, "Number of instances to update concurrently");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Start);
  return command;
}

}  // namespace orvo::command::rolloutcmd
