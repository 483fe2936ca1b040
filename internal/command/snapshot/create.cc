/*
 * Sends a request to create a snapshot of one instance to that instance's outpost. The instance
 * comes from picker::InstanceFlag on "instance-id". Owner and name come through the prompt flags,
 * each with an empty default. The call's reply is not used, and success is reported as soon as the
 * call returns.
 */
#include "internal/command/kit/prompt_flags.h"
#include "internal/command/snapshot/commands.h"
#include "internal/config/config.h"
#include "internal/output/output.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/outpost/v202307/snapshot.grpc.pb.h"
#include "sdk/api/search/instance/instance.pb.h"

namespace orvo::command::snapshotcmd {
namespace {

namespace op = ::corvana::stellarch::v202307;

void Create(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto instance = picker::InstanceFlag(*config, ctx, "instance-id");
  ui::FlagLookup flags = kit::PromptFlags(ctx);
  // The request carries only the instance ID, owner and name. The outpost is chosen from the
  // picked instance.
  op::SnapshotServiceCreateRequest request;
  request.set_instance_id(instance->instance_id());
  request.set_owner(ui::InputFlag(flags, "owner", "Snapshot Owner", ""));
  request.set_name(ui::InputFlag(flags, "name", "Snapshot Name", ""));

  // The workflow it starts is not followed: the snapshot list shows when it is ready.
  rpc::CallOn(config->Outpost(instance->outpost_id()), &op::SnapshotService::Stub::Create, request);
  output::SuccessBox(ctx.out, "Snapshot created successfully");
}

}  // namespace

std::unique_ptr<cli::Command> NewCreateCommand() {
  auto command = std::make_unique<cli::Command>("create", "Create a snapshot of an instance");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Create);
  // These three flags are the ones Create reads.
  command->Flags().String("instance-id", "", "", "ID of the instance to snapshot");
  command->Flags().String("owner", "", "", "Owner of the snapshot");
  command->Flags().String("name", "", "", "Name of the snapshot");
  return command;
}

}  // namespace orvo::command::snapshotcmd
