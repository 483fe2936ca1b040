/*
 * Implements the `deploy` subcommand. It checks the environment and the tag/build flags, loads the
 * project file, and picks services and outpost targets through SelectServices. Outpost ids come
 * from a control-plane callback shown behind a spinner. With --build it runs goreleaser to obtain
 * the tag, then hands every chosen entry to RunDeploys and prints a summary line. The command
 * fails after that summary if any entry failed.
 */
#include "controlplane/v202310/outpost.grpc.pb.h"
#include "internal/auth/endpoint.h"
#include "internal/command/project/commands.h"
#include "internal/command/project/deploy_progress.h"
#include "internal/command/project/deploy_select.h"
#include "internal/command/project/release_build.h"
#include "internal/config/config.h"
#include "internal/encoding/quote.h"
#include "internal/error.h"
#include "internal/output/output.h"
#include "internal/rpc/call_on.h"
#include "internal/ui/prompts.h"
#include "internal/ui/term/spinner.h"

namespace orvo::command::projectcmd {
namespace {

namespace cp = corvana::stellarch::controlplane::v202310;

// The identifiers of the environment's outposts (the first page), each a DNS label, since it
// also names a cloud profile.
std::vector<std::string> FetchOutposts(Config& config) {
  // Reads a single list call; each id must also be usable as a cloud profile name.
  auto answer =
      rpc::CallOn(config.Controlplane(), &cp::OutpostService::Stub::List,
                  cp::OutpostServiceListRequest(), &cp::OutpostServiceListResponse::outposts_size);
  std::vector<std::string> ids;
  for (const cp::Outpost& outpost : answer.outposts()) {
    // One id that is not a DNS label fails the whole fetch rather than being dropped.
    if (!auth::IsDnsLabel(outpost.id())) {
      throw Error("invalid outpost id " + encoding::Quote(outpost.id()) + ": not a DNS label");
    }
    ids.push_back(outpost.id());
  }
  return ids;
}

// Drops one leading 'v': "v1.4.0" gives "1.4.0", "vv1" gives "v1", and "" stays empty.
std::string WithoutLeadingV(std::string tag) {
  if (!tag.empty() && tag[0] == 'v') tag.erase(0, 1);
  return tag;
}

void Deploy(cli::Context& ctx, const StableWait& wait) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  const std::string env = config->Options().env;
  // Only these two names are accepted; entries' profiles are looked up by this name.
  if (env != "staging" && env != "production") {
    throw Error("invalid environment: " + env + ". Must be 'staging' or 'production'");
  }
  LoadedProject project = Step("failed to load config", [] { return LoadConfig(); });
  // The tag is normalised before the emptiness check, so `--tag v` alone counts as no tag.
  DeployParams params{.env = env,
                      .tag = WithoutLeadingV(ctx.GetString("tag")),
                      .dry_run = ctx.GetBool("dry-run"),
                      .project_dir = project.dir,
                      .force = ctx.GetBool("force-new-deployment"),
                      .wait = wait};
  const bool build = ctx.GetBool("build");
  // An empty tag cannot name an image, so it counts as none.
  if (!build && params.tag.empty()) throw Error("either --tag or --build must be specified");

  DeploySelection selection{
      .services = ctx.GetStringList("services"),
      .outposts = ctx.GetStringList("outposts"),
      .multi_select =
          [](const std::string& title, const std::vector<std::string>& options) {
            return ui::MultiSelect(title, options, {});
          },
      .fetch_targets =
          [&] {
            return ui::term::Spin("Fetching outpost targets...", [&] {
              return Step("failed to fetch outpost targets",
                          [&] { return FetchOutposts(*config); });
            });
          }};
  // Selection runs before any build, so a bad service or outpost choice fails without building.
  std::vector<ServiceConfig> entries = SelectServices(project.config, env, selection, ctx.out);

  if (build) {
    // With --build, the built tag replaces any --tag value, with its 'v' dropped as well.
    params.tag = WithoutLeadingV(
        Step("goreleaser build failed", [&] { return RunGoreleaser(ctx.out, project.dir, {}); }));
  }
  output::SuccessStep(
      ctx.out, (params.dry_run ? "Performing dry run deployment of tag " : "Deploying tag ") +
                   params.tag + " to " + env);
  output::SuccessStep(ctx.out, "Processing " + std::to_string(entries.size()) + " services");
  // Flushed so the header lines precede anything the deploys print.
  ctx.out.flush();
  std::vector<DeployResult> results = RunDeploys(ctx.out, entries, params);
  ctx.out << SummaryLine(results) << "\n";
  ctx.out.flush();
  for (const DeployResult& result : results) {
    // The summary has shown which; the status tells scripts that not all went out.
    if (result.outcome == DeployOutcome::kFailed) throw Error("one or more deploys failed");
  }
}

}  // namespace

std::unique_ptr<cli::Command> NewDeployCommand(StableWait wait) {
  auto command = std::make_unique<cli::Command>("deploy", "Deploy services");
  command->SetRun([wait](cli::Context& ctx) { Deploy(ctx, wait); });
  cli::FlagSet& flags = command->Flags();
  flags.String("tag", "t", "",
               "Tag to deploy, e.g. 1.2.3 (must be specified if --build is not used)");
  flags.Bool("dry-run", "", false, "Show what would be deployed without making any changes");
  flags.Bool("build", "", false,
             "Build the project before deploying, tag will be inferred from the latest git tag");
  flags.Bool("force-new-deployment", "", false,
             "Whether to force a new deployment even if the task definition hasn't changed");
  flags.StringList("services", "", {}, "Services to deploy");
  flags.StringList("outposts", "", {},
                   "Outpost targets to deploy to, use 'all' to deploy to all targets (only "
                   "applicable if any selected service has outpost targets)");
  return command;
}

}  // namespace orvo::command::projectcmd
