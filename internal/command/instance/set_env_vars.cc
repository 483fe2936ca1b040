/*
 * Builds the `instance set-env-vars` command, which sends an instance's environment variables to
 * the control plane. Each --var flag gives comma-separated key=value pairs, and the flag layer
 * gathers them all into one map. The map is copied into the request's env_vars and sent under the
 * resolved instance's ID.
 */
#include "internal/command/instance/commands.h"
#include "internal/config/config.h"
#include "internal/output/output.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/controlplane/v202310/instance.grpc.pb.h"

namespace orvo::command::instancecmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

// The map replaces the instance's variables; without `var` it is empty.
void SetEnvVars(cli::Context& ctx) {
  // Read before the config and instance lookup; the test shows a malformed pair fails with no call
  // made.
  const std::map<std::string, std::string> vars = ctx.GetStringMap("var");
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto instance = picker::InstanceFlag(*config, ctx, "instance-id");
  cp::InstanceServiceSetEnvVarsRequest request;
  request.set_instance_id(instance->instance_id());
  // insert would keep the first value of a duplicate key, but the source is already a std::map, so
  // every key is unique.
  request.mutable_env_vars()->insert(vars.begin(), vars.end());
  rpc::CallOn(config->Controlplane(), &cp::InstanceService::Stub::SetEnvVars, request);
  output::ColoredLine(ctx.out, output::kGreen, "Environment variables set successfully");
}

}  // namespace

std::unique_ptr<cli::Command> NewSetEnvVarsCommand() {
  auto command =
      std::make_unique<cli::Command>("set-env-vars", "Set environment variables for an instance");
  command->Flags().String("instance-id", "", "", "ID of the instance whose variables are set");
  command->Flags().StringMap("var", "", {}, "List of environment variables to set");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(SetEnvVars);
  return command;
}

}  // namespace orvo::command::instancecmd
