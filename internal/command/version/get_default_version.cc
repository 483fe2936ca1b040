/*
 * Builds the get-default-version command: it connects to the outpost chosen by
 * DefaultVersionOutpost, sends an empty GetDefaultVersion request and prints the returned id on
 * one line, an empty line when the answer has none.
 */
#include "internal/command/version/commands.h"
#include "internal/command/version/default_outpost.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/outpost/v202307/version.grpc.pb.h"

namespace orvo::command::versioncmd {
namespace {

namespace op = ::corvana::stellarch::v202307;

void GetDefaultVersion(cli::Context& ctx) {
  auto answer =
      rpc::CallOn(DefaultVersionOutpost(ctx), &op::VersionService::Stub::GetDefaultVersion,
                  op::VersionServiceGetDefaultVersionRequest());
  ctx.out << answer.id() << "\n";
}

}  // namespace

std::unique_ptr<cli::Command> NewGetDefaultVersionCommand() {
  auto command =
      std::make_unique<cli::Command>("get-default-version", "Get the current default version");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(GetDefaultVersion);
  return command;
}

}  // namespace orvo::command::versioncmd
