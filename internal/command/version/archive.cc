/*
 * Archives a version. Archive resolves the version from the id flag through the picker and sends
 * its ID to the control plane's archive call. Nothing is printed on success.
 */
#include "internal/command/version/commands.h"
#include "internal/config/config.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/controlplane/v202310/version.grpc.pb.h"

namespace orvo::command::versioncmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

void Archive(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  // The picker resolves the version before the call, so the ID sent is the one it returns.
  auto version = picker::VersionFlag(*config, ctx, "id");
  cp::VersionServiceArchiveRequest request;
  request.set_id(version->id());
  rpc::CallOn(config->Controlplane(), &cp::VersionService::Stub::Archive, request);
}

}  // namespace

std::unique_ptr<cli::Command> NewArchiveCommand() {
  auto command = std::make_unique<cli::Command>("archive", "Archive the version");
  command->Flags().String("id", "", "", "ID of the version to archive");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Archive);
  return command;
}

}  // namespace orvo::command::versioncmd
