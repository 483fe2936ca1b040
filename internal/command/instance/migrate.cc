/*
 * Builds the `instance migrate` command, which moves one instance to a chosen version through the
 * control plane's rollout service. The run resolves the instance and target version from their
 * flags, then creates a rollout whose source is the instance's current version. It then starts
 * that rollout using the ID the create call returned, so the start can only come after the create.
 * Progress lines are flushed before each call so they show even if a later call fails.
 */
#include "internal/command/instance/commands.h"
#include "internal/config/config.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call.h"
#include "sdk/api/controlplane/v202310/rollout.grpc.pb.h"
#include "sdk/api/search/instance/instance.pb.h"
#include "sdk/api/search/version/version.pb.h"

namespace orvo::command::instancecmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

// A rollout of this one instance; the control plane decides whether the versions differ.
void Migrate(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto instance = picker::InstanceFlag(*config, ctx, "instance-id");
  auto version = picker::VersionFlag(*config, ctx, "target-version");
  ctx.out << "Creating rollout for instance " << instance->instance_id() << " to version "
          << version->id() << "\n";
  ctx.out.flush();

  // One stub serves both calls, but each call gets its own ClientContext, since a gRPC
  // ClientContext is meant for a single call.
  auto stub = cp::RolloutService::NewStub(config->Controlplane());
  cp::RolloutServiceCreateRequest create;
  create.set_source_version(instance->version_id());
  create.set_target_version(version->id());
  create.add_instance_ids(instance->instance_id());
  ::grpc::ClientContext create_call;
  const std::string id =
      rpc::Call(*stub, &cp::RolloutService::Stub::Create, create_call, create).id();
  ctx.out << "Starting rollout with ID " << id << "\n";
  ctx.out.flush();

  cp::RolloutServiceStartRequest start;
  start.set_id(id);
  // The rollout holds just this one instance.
  start.set_concurrency(1);
  ::grpc::ClientContext start_call;
  rpc::Call(*stub, &cp::RolloutService::Stub::Start, start_call, start);
  ctx.out << "Migration started successfully.\n";
}

}  // namespace

std::unique_ptr<cli::Command> NewMigrateCommand() {
  auto command =
      std::make_unique<cli::Command>("migrate", "Migrate an instance to another version");
  command->Flags().String("instance-id", "", "", "Instance ID to migrate");
  command->Flags().String("target-version", "", "", "Version to migrate to");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Migrate);
  return command;
}

}  // namespace orvo::command::instancecmd
