/*
 * Defines the `build` subcommand: it finds the project root, then runs goreleaser there. A failure
 * in either step is reported under that step's own message.
 */
#include "internal/command/project/commands.h"
#include "internal/command/project/project_file.h"
#include "internal/command/project/release_build.h"
#include "internal/error.h"

namespace orvo::command::projectcmd {
namespace {

void Build(cli::Context& ctx) {
  std::filesystem::path root =
      Step("failed to find project root", [] { return FindProjectRoot(); });
  // Errors surface as "goreleaser build failed: <cause>". The build's progress lines go to the
  // command's output stream.
  Step("goreleaser build failed", [&] { RunGoreleaser(ctx.out, root, {}); });
}

}  // namespace

std::unique_ptr<cli::Command> NewBuildCommand() {
  auto command = std::make_unique<cli::Command>("build", "Build a orvo project");
  command->SetRun(Build);
  return command;
}

}  // namespace orvo::command::projectcmd
