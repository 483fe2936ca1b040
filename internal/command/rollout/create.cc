/*
 * Defines `rollout create`: both version flags are resolved through the picker, the instance IDs
 * are passed on as given, and one Create request is sent only when the two resolved IDs differ.
 * The new rollout's ID is then printed in a success box.
 */
#include "internal/command/rollout/commands.h"
#include "internal/config/config.h"
#include "internal/error.h"
#include "internal/output/output.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/controlplane/v202310/rollout.grpc.pb.h"
#include "sdk/api/search/version/version.pb.h"

namespace orvo::command::rolloutcmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

void Create(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto source = picker::VersionFlag(*config, ctx, "source-version");
  auto target = picker::VersionFlag(*config, ctx, "target-version");
  std::vector<std::string> instances = ctx.GetStringList("instance-id");
  // Compares the resolved IDs, not the flag text, and runs before any rollout call, so a refused
  // create sends nothing to the rollout service.
  if (source->id() == target->id()) throw Error("source and target version cannot be the same");

  cp::RolloutServiceCreateRequest request;
  request.set_source_version(source->id());
  request.set_target_version(target->id());
  // An empty list leaves instance_ids empty, which the tests see as no instanceIds field in the
  // request JSON.
  request.mutable_instance_ids()->Assign(instances.begin(), instances.end());
  auto answer = rpc::CallOn(config->Controlplane(), &cp::RolloutService::Stub::Create, request);
  output::SuccessBox(ctx.out, "Rollout created: " + answer.id());
}

}  // namespace

std::unique_ptr<cli::Command> NewCreateCommand() {
  auto command = std::make_unique<cli::Command>("create", "Create a new rollout");
  cli::FlagSet& flags = command->Flags();
  flags.String("source-version", "", "", "ID of the source version");
  flags.String("target-version", "", "", "ID of the target version");
  flags.StringList("instance-id", "", {}, "IDs of the instance");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Create);
  return command;
}

}  // namespace orvo::command::rolloutcmd
