/*
 * Builds the `instance reset` command. It resolves the instance from its flag and sends a Reset
 * request to the outpost hosting it, which is found from the instance's outpost_id. The green line
 * reports that the reset was started, not that it finished; nothing here waits for it.
 */
#include "internal/command/instance/commands.h"
#include "internal/config/config.h"
#include "internal/output/output.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/outpost/v202307/instance.grpc.pb.h"
#include "sdk/api/search/instance/instance.pb.h"

namespace orvo::command::instancecmd {
namespace {

namespace op = ::corvana::stellarch::v202307;

void Reset(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto instance = picker::InstanceFlag(*config, ctx, "instance-id");
  op::InstanceServiceResetRequest request;
  request.set_instance_id(instance->instance_id());
  rpc::CallOn(config->Outpost(instance->outpost_id()), &op::InstanceService::Stub::Reset, request);
  output::ColoredLine(ctx.out, output::kGreen, "Reset started successful.");
}

}  // namespace

std::unique_ptr<cli::Command> NewResetCommand() {
  auto command = std::make_unique<cli::Command>("reset", "Reset an instance");
  command->Flags().String("instance-id", "", "", "Instance ID to reset");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Reset);
  return command;
}

}  // namespace orvo::command::instancecmd
