/*
 * Defines `rollout info`, which resolves the rollout from its flag, fetches the rollout's
 * statistics with one Stats call and writes the answer as multi-line JSON.
 */
#include "internal/command/rollout/commands.h"
#include "internal/config/config.h"
#include "internal/output/output.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/controlplane/v202310/rollout.grpc.pb.h"

namespace orvo::command::rolloutcmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

// The statistics as JSON, whatever the output setting.
void Info(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto channel = config->Controlplane();
  auto rollout = picker::RolloutFlag(*config, ctx, "rollout-id");
  cp::RolloutServiceStatsRequest request;
  request.set_id(rollout->id());
  auto answer = rpc::CallOn(channel, &cp::RolloutService::Stub::Stats, request);
  // Fields at their default values are left out of the JSON, so a response with every counter at
  // zero prints "{}".
  output::WriteProtoJson(ctx.out, answer, output::JsonForm::kMultiline);
}

}  // namespace

std::unique_ptr<cli::Command> NewInfoCommand() {
  auto command = std::make_unique<cli::Command>("info", "Info a rollout");
  AddRolloutIdFlag(*command);
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Info);
  return command;
}

}  // namespace orvo::command::rolloutcmd
