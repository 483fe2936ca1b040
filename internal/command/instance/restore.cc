/*
 * Builds the `instance restore` command, which sends one Restore request for an instance to the
 * control plane and can name a version to migrate to afterwards. The only input check is on that
 * version flag: given but empty is an error, while absent leaves the request field at its empty
 * default.
 */
#include "internal/command/instance/commands.h"
#include "internal/config/config.h"
#include "internal/error.h"
#include "internal/output/output.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/controlplane/v202310/instance.grpc.pb.h"

namespace orvo::command::instancecmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

void Restore(cli::Context& ctx) {
  // Refused before anything is dialled, the instance lookup included.
  if (ctx.Changed("migrate-to-version-id") && ctx.GetString("migrate-to-version-id").empty()) {
    throw Error("migrate-to-version-id cannot be empty if specified");
  }
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto instance = picker::InstanceFlag(*config, ctx, "instance-id");
  cp::InstanceServiceRestoreRequest request;
  request.set_instance_id(instance->instance_id());
  // With the flag absent this sets the empty default, which the test shows never appears in the
  // request's JSON, since proto3 JSON leaves empty strings out.
  request.set_migrate_to_version_id(ctx.GetString("migrate-to-version-id"));
  rpc::CallOn(config->Controlplane(), &cp::InstanceService::Stub::Restore, request);
  output::ColoredLine(ctx.out, output::kGreen, "Restore successful.");
}

}  // namespace

std::unique_ptr<cli::Command> NewRestoreCommand() {
  auto command = std::make_unique<cli::Command>("restore", "Restore an instance");
  command->Flags().String("instance-id", "", "", "Instance ID to restore");
  command->Flags().String("migrate-to-version-id", "", "",
                          "Migrate to a specific version after restore (optional)");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Restore);
  return command;
}

}  // namespace orvo::command::instancecmd
