/*
 * Builds the `maintenance` subcommand, which flips a cluster's maintenance mode. The run picks the
 * cluster and opens a stub on the cluster's outpost. It then reads the current record and sends
 * either DisableMaintenance or EnableMaintenance for the picked identifier. The choice depends on
 * whether the record's maintenance time counts as active.
 */
#include <grpcpp/client_context.h>

#include "internal/command/cluster/commands.h"
#include "internal/command/cluster/kinds.h"
#include "internal/output/output.h"
#include "internal/rpc/call.h"

namespace orvo::command::clustercmd {
namespace {

template <class Kind>
void ToggleMaintenance(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto picked = Kind::Pick(*config, ctx);
  auto stub = OutpostStub<Kind>(*config, picked->outpost_id());
  auto answer = GetCluster<Kind>(*stub, picked->id());
  const auto& cluster = Kind::Cluster(answer);
  ::grpc::ClientContext context;
  // The enable branch is taken when the record has no maintenance field. It is also taken when
  // that field holds the zero instant or an out-of-range time.
  if (cluster.has_maintenance() && InMaintenance(cluster.maintenance())) {
    typename Kind::DisableMaintenanceRequest request;
    request.set_id(picked->id());
    rpc::Call(*stub, &Kind::Service::Stub::DisableMaintenance, context, request);
    output::SuccessBox(ctx.out, "Maintenance mode disabled");
  } else {
    typename Kind::EnableMaintenanceRequest request;
    request.set_id(picked->id());
    rpc::Call(*stub, &Kind::Service::Stub::EnableMaintenance, context, request);
    output::SuccessBox(ctx.out, "Maintenance mode enabled");
  }
}

}  // namespace

template <class Kind>
std::unique_ptr<cli::Command> NewMaintenanceCommand() {
  auto command = std::make_unique<cli::Command>("maintenance", "Toggle maintenance mode");
  AddIdFlag<Kind>(*command);
  // Positional arguments are accepted but never read by the run.
  command->SetArgs(cli::ArbitraryArgs()).SetRun(ToggleMaintenance<Kind>);
  return command;
}

template std::unique_ptr<cli::Command> NewMaintenanceCommand<DatabaseCluster>();
template std::unique_ptr<cli::Command> NewMaintenanceCommand<CacheCluster>();
template std::unique_ptr<cli::Command> NewMaintenanceCommand<OpensearchCluster>();

}  // namespace orvo::command::clustercmd
