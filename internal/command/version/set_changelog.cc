/*
 * Implements `version set-changelog`. It reads the version ID and the directory, checks that both
 * are non-empty, and reads the changelog items from the directory with ReadChangelog, which is
 * given the output stream. It sends the items in one SetChangelog call to the control plane and
 * prints a success line.
 */
#include "internal/command/version/changelog.h"
#include "internal/command/version/checks.h"
#include "internal/command/version/commands.h"
#include "internal/config/config.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/controlplane/v202310/version.grpc.pb.h"

namespace orvo::command::versioncmd {
namespace {

void SetChangelog(cli::Context& ctx) {
  cp::VersionServiceSetChangelogRequest request;
  request.set_version_id(ctx.GetString("version-id"));
  std::string dir = ctx.GetString("changelog-dir");
  // Both checks run before the directory is read, so a missing value fails without touching the
  // files or the network.
  RequireNonEmpty(request.version_id(), "version ID is required");
  RequireNonEmpty(dir, "directory is required");
  std::vector<cp::ChangelogItem> items = ReadChangelog(dir, ctx.out);
  // The request's changelog field gets the items in the order ReadChangelog returned them.
  request.mutable_changelog()->Assign(items.begin(), items.end());
  rpc::CallOn(ConfigFrom(ctx.values)->Controlplane(), &cp::VersionService::Stub::SetChangelog,
              request);
  ctx.out << "Changelog set successfully\n";
}

}  // namespace

std::unique_ptr<cli::Command> NewSetChangelogCommand() {
  auto command =
      std::make_unique<cli::Command>("set-changelog", "Set changelog for a specific version");
  cli::FlagSet& flags = command->Flags();
  RequiredString(flags, "version-id", "ID of the version to attach the changelog files to");
  RequiredString(flags, "changelog-dir", "The directory containing the changelog files");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(SetChangelog);
  return command;
}

}  // namespace orvo::command::versioncmd
