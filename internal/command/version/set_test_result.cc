/*
 * Builds a command that records one test run's outcome for a version on an outpost. The handler
 * copies five flags into a request, sends it to the control plane's version service over the
 * shared connection from the context's Config, and prints a confirmation once the call returns.
 * The factory registers the flags that the handler later reads by the same names.
 */
#include "internal/command/version/checks.h"
#include "internal/command/version/commands.h"
#include "internal/config/config.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/controlplane/v202310/version.grpc.pb.h"

namespace orvo::command::versioncmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

void SetTestResult(cli::Context& ctx) {
  cp::VersionServiceSetTestResultRequest request;
  request.set_id(ctx.GetString("version-id"));
  request.set_outpost_id(ctx.GetString("outpost-id"));
  // Both identifiers go to CheckVersionAndOutpost before any other flag is read and before a
  // connection is made.
  CheckVersionAndOutpost(request.id(), request.outpost_id());
  request.set_success(ctx.GetBool("success"));
  request.set_artifacts_url(ctx.GetString("artifacts-url"));
  request.set_pipeline_id(ctx.GetString("pipeline-id"));
  rpc::CallOn(ConfigFrom(ctx.values)->Controlplane(), &cp::VersionService::Stub::SetTestResult,
              request);
  // This is printed only after CallOn has returned.
  ctx.out << "Test results updated\n";
}

}  // namespace

std::unique_ptr<cli::Command> NewSetTestResultCommand() {
  auto command = std::make_unique<cli::Command>(
      "set-test-result", "Set test result for a specific version and outpost");
  cli::FlagSet& flags = command->Flags();
  RequiredString(flags, "version-id", "ID of the version");
  RequiredString(flags, "outpost-id", "ID of the outpost");
  // The flag defaults to false, so a run that omits --success is sent as unsuccessful.
  flags.Bool("success", "", false, "Indicate if tests were successful");
  flags.String("artifacts-url", "", "", "Link for artifacts");
  flags.String("pipeline-id", "", "", "ID of the pipeline");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(SetTestResult);
  return command;
}

}  // namespace orvo::command::versioncmd
