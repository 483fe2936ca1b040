/*
 * Lists the newest snapshots from the control plane, either as multi-line protobuf JSON when JSON
 * output is chosen or as a table. NewestRequest builds one search for the first page of 50, newest
 * first. List sends that search and chooses the form of the output.
 */
#include "internal/command/snapshot/commands.h"
#include "internal/config/config.h"
#include "internal/output/output.h"
#include "internal/rpc/call_on.h"
#include "internal/utils/size.h"
#include "sdk/api/controlplane/v202310/snapshot.grpc.pb.h"

namespace orvo::command::snapshotcmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;
namespace search = ::corvana::stellarch::search;

// The 50 newest snapshots of every instance and outpost.
cp::SnapshotServiceSearchRequest NewestRequest() {
  cp::SnapshotServiceSearchRequest request;
  auto& query = *request.mutable_search_request();
  // One page of 50 starting at offset 0; no further pages are requested.
  query.set_size(50);
  query.set_from(0);
  auto& sort = *query.add_sort();
  sort.set_field(search::snapshot::SNAPSHOT_FIELD_CREATED_AT);
  sort.set_order(search::SORT_ORDER_DESC);
  return request;
}

void WriteTable(std::ostream& out, const cp::SnapshotServiceSearchResponse& answer) {
  output::ListTable table(
      {"ID", "Outpost", "Name", "Created", "Status", "Source", "Database Size", "Userdata Files"});
  // Row separators keep rows apart, because the Source cell spans two lines: the instance ID, then
  // the version ID.
  table.SetRowSeparators(true);
  for (const search::snapshot::Snapshot& snapshot : answer.snapshots()) {
    // Status is ready once ready_at is set, and pending otherwise. The database size is scaled by
    // 1024 with binary units and printed with up to four significant digits.
    table.AddRow({snapshot.id(), snapshot.outpost_id(), snapshot.name(),
                  output::FormatTime(snapshot.created_at(), output::kSnapshotTime),
                  snapshot.has_ready_at() ? "ready" : "pending",
                  snapshot.instance_id() + "\n" + snapshot.version_id(),
                  utils::CustomSize("%.4g%s", static_cast<double>(snapshot.database_size()), 1024,
                                    utils::BinaryUnits),
                  snapshot.userdata_files()});
  }
  table.Write(out);
}

void List(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto answer = rpc::CallOn(config->Controlplane(), &cp::SnapshotService::Stub::Search,
                            NewestRequest(), &cp::SnapshotServiceSearchResponse::snapshots_size);
  // JSON output skips the table entirely.
  if (config->Options().JsonOutput()) {
    output::WriteProtoJson(ctx.out, answer, output::JsonForm::kMultiline);
    return;
  }
  WriteTable(ctx.out, answer);
}

}  // namespace

std::unique_ptr<cli::Command> NewListCommand() {
  auto command = std::make_unique<cli::Command>("list", "List the newest snapshots");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(List);
  return command;
}

}  // namespace orvo::command::snapshotcmd
