/*
 * Runs "golangci-lint run --fix" in the repository root from FindProjectRoot, with stdin closed.
 * When the project file loads and sets lint.args, that value is added as one more argument. The
 * project file is searched for separately from the root, and any Error while loading it is
 * ignored.
 */
#include "internal/command/project/commands.h"
#include "internal/command/project/project_file.h"
#include "internal/error.h"
#include "internal/output/output.h"
#include "internal/process/process.h"

namespace orvo::command::projectcmd {
namespace {

void Lint(cli::Context& ctx) {
  std::filesystem::path root =
      Step("failed to find project root", [] { return FindProjectRoot(); });
  output::InfoStep(ctx.out, "Running golangci-lint...");
  process::Command lint{
      .argv = {"golangci-lint", "run", "--fix"}, .cwd = root, .in = process::Input::kNull};
  // Without a readable project file the linter runs with its defaults.
  try {
    LoadedProject project = LoadConfig();
    // The value is never split, so "--timeout 5m" reaches the linter as a single argv element.
    if (project.config.lint && !project.config.lint->args.empty()) {
      lint.argv.push_back(project.config.lint->args);
    }
  } catch (const Error&) {
  }
  // Flushed first so the step message appears before anything the linter writes.
  ctx.out.flush();
  Step("golangci-lint failed", [&] { process::Run(lint).Check(); });
  output::SuccessStep(ctx.out, "Linting passed!");
}

}  // namespace

std::unique_ptr<cli::Command> NewLintCommand() {
  auto command = std::make_unique<cli::Command>("lint", "Lint a orvo project");
  command->SetRun(Lint);
  return command;
}

}  // namespace orvo::command::projectcmd
