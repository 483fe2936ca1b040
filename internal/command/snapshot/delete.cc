/*
 * Deletes one snapshot, picked through picker::SnapshotFlag from "snapshot-id", by sending its ID
 * to the outpost that holds it, then reports success.
 */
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

// No question of its own: naming the snapshot or picking it is the user's decision.
void Delete(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto snapshot = picker::SnapshotFlag(*config, ctx, "snapshot-id");
  op::SnapshotServiceDeleteRequest request;
  request.set_id(snapshot->id());

  // Routed to the snapshot's own outpost. The success box is written only when CallOn returns.
  rpc::CallOn(config->Outpost(snapshot->outpost_id()), &op::SnapshotService::Stub::Delete, request);
  output::SuccessBox(ctx.out, "Snapshot deleted successfully");
}

}  // namespace

std::unique_ptr<cli::Command> NewDeleteCommand() {
  auto command = std::make_unique<cli::Command>("delete", "Delete an snapshot");
  // Extra words are accepted. The snapshot comes only from the flag or the picker.
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Delete);
  command->Flags().String("snapshot-id", "", "", "ID of the snapshot to delete");
  return command;
}

}  // namespace orvo::command::snapshotcmd
