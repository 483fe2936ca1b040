/*
 * Builds the `refresh` subcommand, which asks an outpost to refresh one family's list and then
 * prints that family's own success text. Unlike the other cluster commands, it picks no cluster
 * and registers no id flag. Instead, it resolves the configured outpost option through the outpost
 * picker.
 */
#include <grpcpp/client_context.h>

#include "internal/command/cluster/commands.h"
#include "internal/command/cluster/kinds.h"
#include "internal/config/config.h"
#include "internal/rpc/call.h"
#include "sdk/api/controlplane/v202310/outpost.pb.h"

namespace orvo::command::clustercmd {
namespace {

template <class Kind>
void Refresh(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto outpost = picker::Outpost(*config, config->Options().outpost);
  // When the picker yields no outpost, an empty outpost identifier is passed on instead of failing
  // at this point.
  auto stub = OutpostStub<Kind>(*config, outpost ? outpost->id() : "");
  ::grpc::ClientContext context;
  rpc::Call(*stub, &Kind::Service::Stub::Refresh, context, typename Kind::RefreshRequest());
  Kind::PrintRefreshed(ctx.out);
}

}  // namespace

template <class Kind>
std::unique_ptr<cli::Command> NewRefreshCommand() {
  auto command =
      std::make_unique<cli::Command>("refresh", "Refresh " + std::string(Kind::kNoun) + " list");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Refresh<Kind>);
  return command;
}

template std::unique_ptr<cli::Command> NewRefreshCommand<DatabaseCluster>();
template std::unique_ptr<cli::Command> NewRefreshCommand<CacheCluster>();
template std::unique_ptr<cli::Command> NewRefreshCommand<OpensearchCluster>();

}  // namespace orvo::command::clustercmd
