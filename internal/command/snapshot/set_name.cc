/*
 * Renames a snapshot. SetName resolves the snapshot from the snapshot-id flag through the picker
 * and takes the new name from the name flag or from a prompt that offers the current name. It then
 * sends the change and prints a success box. NewSetNameCommand registers both flags and binds
 * SetName as the run step.
 */
#include "internal/command/kit/prompt_flags.h"
#include "internal/command/snapshot/commands.h"
#include "internal/config/config.h"
#include "internal/output/output.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/outpost/v202307/snapshot.grpc.pb.h"
#include "sdk/api/search/snapshot/snapshot.pb.h"

namespace orvo::command::snapshotcmd {
namespace {

namespace op = ::corvana::stellarch::v202307;

void SetName(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto snapshot = picker::SnapshotFlag(*config, ctx, "snapshot-id");
  op::SnapshotServiceSetNameRequest request;
  request.set_id(snapshot->id());
  request.set_name(
      ui::InputFlag(kit::PromptFlags(ctx), "name", "Enter new snapshot name", snapshot->name()));

  // The call is routed by the snapshot's own outpost_id rather than a configured outpost, so the
  // rename reaches the outpost that holds the snapshot.
  rpc::CallOn(config->Outpost(snapshot->outpost_id()), &op::SnapshotService::Stub::SetName,
              request);
  output::SuccessBox(ctx.out, "Snapshot name updated successfully");
}

}  // namespace

std::unique_ptr<cli::Command> NewSetNameCommand() {
  auto command = std::make_unique<cli::Command>("set-name", "Set the name of a snapshot");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(SetName);
  command->Flags().String("snapshot-id", "", "", "ID of the snapshot to setName");
  command->Flags().String("name", "", "", "New name of the snapshot");
  return command;
}

}  // namespace orvo::command::snapshotcmd
