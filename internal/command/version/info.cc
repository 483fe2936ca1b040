#include "internal/command/version/commands.h"
#include "internal/output/output.h"
#include "internal/picker/resources.h"
#include "sdk/api/search/version/version.pb.h"

namespace orvo::command::versioncmd {
namespace {

// The record as the control plane's search holds it, whatever the output setting.
void Info(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto version = picker::VersionFlag(*config, ctx, "id");
  output::WriteProtoJson(ctx.out, *version, output::JsonForm::kMultiline);
}

}  // namespace

std::unique_ptr<cli::Command> NewInfoCommand() {
  auto command = std::make_unique<cli::Command>("info", "Information about a version");
  command->Flags().String("id", "", "", "ID of the version");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Info);
  return command;
}

}  // namespace orvo::command::versioncmd
