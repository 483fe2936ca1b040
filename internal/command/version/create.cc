/*
 * Registers a version entry at the control plane. Create parses the dependencies JSON and the
 * md5sum files listing, and checks the optional GitHub PR reference. It then fills one create
 * request from the flags and sends it. The answer is printed as JSON, or as a green line with the
 * new ID.
 */
#include "internal/command/version/commands.h"
#include "internal/command/version/create_inputs.h"
#include "internal/config/config.h"
#include "internal/error.h"
#include "internal/log/log.h"
#include "internal/output/output.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/controlplane/v202310/version.grpc.pb.h"

namespace orvo::command::versioncmd {
namespace {

void Create(cli::Context& ctx) {
  // Both inputs are parsed before any connection, so a malformed dependencies or files input fails
  // under its step name without sending a request.
  std::vector<cp::Dependency> dependencies = Step(
      "parsing dependencies", [&] { return ToProtoDependencies(ctx.GetString("dependencies")); });
  std::string files =
      Step("parse version files", [&] { return ParseFilesFile(ctx.GetString("files-path")); });
  std::string pr_ref = ctx.GetString("github-pr-ref");
  // An empty reference is allowed and sent as empty; only a given reference must match
  // org/repo#prNumber.
  if (!pr_ref.empty() && !IsGithubPrRef(pr_ref)) {
    throw Error("invalid github pr reference format. expected format: org/repo#prNumber");
  }

  cp::VersionServiceCreateRequest request;
  request.set_id(ctx.GetString("id"));
  request.set_owner(ctx.GetString("owner"));
  request.set_description(ctx.GetString("description"));
  request.set_pipeline_id(ctx.GetString("pipeline-id"));
  request.set_files_with_hashes(files);
  request.mutable_dependencies()->Assign(dependencies.begin(), dependencies.end());
  request.set_github_ref(pr_ref);
  log::Debug(
      "creating version",
      {{"id", request.id()}, {"owner", request.owner()}, {"pipeline_id", request.pipeline_id()}});

  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto answer = rpc::CallOn(config->Controlplane(), &cp::VersionService::Stub::Create, request);
  // In JSON mode the whole answer is written in multi-line form and the success line is skipped.
  if (config->Options().JsonOutput()) {
    output::WriteProtoJson(ctx.out, answer, output::JsonForm::kMultiline);
    return;
  }
  output::ColoredLine(ctx.out, output::kGreen,
                      "Version successfully registered. ID is " + answer.id());
}

}  // namespace

std::unique_ptr<cli::Command> NewCreateCommand() {
  auto command = std::make_unique<cli::Command>(
      "create",
      "Create a new version, this will only create a entry in the database. To spawn "
      "infrastructure please use Brannoc or pipelines");
  cli::FlagSet& flags = command->Flags();
  flags.String("id", "", "", "ID for the version (optional)");
  // owner has the default "unassigned" but is also marked required below, so it must still be
  // given on the command line.
  flags.String("owner", "", "unassigned", "Name of the owner of the version");
  flags.String("description", "", "", "Description for the version");
  flags.String("pipeline-id", "", "", "Current pipeline ID");
  flags.String("files-path", "", "",
               "Path to file containing the output from md5sum of all related files");
  flags.String("dependencies", "", "",
               "Dependencies as an inline JSON array of objects with name, version and reference");
  flags.String("github-pr-ref", "", "", "GitHub PR reference. Format: org/repo#prNumber");
  // The parser enforces these before Create runs, while id, description and github-pr-ref stay
  // optional.
  for (const char* name : {"owner", "pipeline-id", "files-path", "dependencies"}) {
    flags.MarkRequired(name);
  }
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Create);
  return command;
}

}  // namespace orvo::command::versioncmd
