/*
 * Implements `version set-env-vars`. It copies each key and value of the var flag map into the
 * request's env var map and sends SetEnvVars to the control plane for the version given by
 * version-id. It then prints a green success line.
 */
#include "internal/command/version/commands.h"
#include "internal/config/config.h"
#include "internal/output/output.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/controlplane/v202310/version.grpc.pb.h"

namespace orvo::command::versioncmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

void SetEnvVars(cli::Context& ctx) {
  cp::VersionServiceSetEnvVarsRequest request;
  request.set_version_id(ctx.GetString("version-id"));
  // Without any var flag the map is empty and the request is still sent. Assigning by key keeps
  // one value for each key.
  for (const auto& [key, value] : ctx.GetStringMap("var"))
    (*request.mutable_env_vars())[key] = value;
  rpc::CallOn(ConfigFrom(ctx.values)->Controlplane(), &cp::VersionService::Stub::SetEnvVars,
              request);
  // This line is reached only after CallOn returns without throwing.
  output::ColoredLine(ctx.out, output::kGreen, "Environment variables set successfully");
}

}  // namespace

std::unique_ptr<cli::Command> NewSetEnvVarsCommand() {
  auto command =
      std::make_unique<cli::Command>("set-env-vars", "Set environment variables for an version");
  cli::FlagSet& flags = command->Flags();
  RequiredString(flags, "version-id", "ID of the version to set the variables of");
  flags.StringMap("var", "", {}, "List of environment variables to set");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(SetEnvVars);
  return command;
}

}  // namespace orvo::command::versioncmd
