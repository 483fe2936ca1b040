/*
 * Implements the project "run" command: it picks a service from the project file, loads cloud
 * settings for it, pulls the service's ECS task definition, resolves the chosen container's
 * variables and secrets, and runs the service's main package with "go run" in the project
 * directory. The child gets no inherited environment; it sees only the merge of three layers, each
 * stronger than the one before: the tool's own environment less its sign-in secrets, the
 * container's entries, and the project file's local entries. When the project has a compose file,
 * its dependencies are started first, and afterwards the user is asked whether to stop them. A
 * first Ctrl+C ends only the child, so the compose question and the final failure check still run.
 */
#include <unistd.h>

#include "internal/aws/config.h"
#include "internal/aws/ecs.h"
#include "internal/aws/secrets_manager.h"
#include "internal/command/project/commands.h"
#include "internal/command/project/project_file.h"
#include "internal/command/project/run_env.h"
#include "internal/command/project/run_steps.h"
#include "internal/config/config.h"
#include "internal/encoding/quote.h"
#include "internal/error.h"
#include "internal/output/output.h"
#include "internal/process/interrupt_scope.h"
#include "internal/process/process.h"
#include "internal/ui/prompts.h"
#include "internal/ui/term/confirm_field.h"
#include "internal/ui/term/form.h"

extern char** environ;

namespace orvo::command::projectcmd {
namespace {

// The help example; arguments after "--" are appended to the service's own run arguments.
constexpr const char* kExample =
    "  # Run with env vars from staging task definition\n"
    "  orvo project run --service api\n"
    "\n"
    "  # Pass extra flags to the service binary\n"
    "  orvo project run --service api -- --port 8080 --debug\n"
    "\n"
    "  # Use production env vars\n"
    "  orvo project run --service api --env production";

// Shows neither the characters nor the length of a hidden value.
constexpr const char* kMask = "********";

// An outpost service keeps the default load options and takes its settings from the shell. Any
// other service must map `env` to a profile, or the run stops before any cloud call.
aws::Config LoadCloudConfig(std::ostream& out, const ServiceConfig& service,
                            const std::string& env) {
  aws::LoadOptions options;
  if (service.outpost) {
    output::InfoStep(out, "Loading AWS config from shell environment (outpost service)...");
  } else {
    auto profile = service.profile.find(env);
    if (profile == service.profile.end()) {
      throw Error("no AWS profile configured for environment " + encoding::Quote(env) +
                  " in service " + encoding::Quote(service.name));
    }
    output::InfoStep(out, "Loading AWS config (profile: " + profile->second + ")...");
    options.profile = profile->second;
  }
  return Step("load AWS config", [&] { return aws::LoadDefaultConfig(options); });
}

// The tool's environment less its own sign-in secrets.
std::vector<EnvEntry> InheritedEnv() {
  std::vector<std::string> list;
  // environ is a null-terminated array of "name=value" texts; each is copied into `list`.
  for (char** entry = environ; *entry != nullptr; ++entry) list.emplace_back(*entry);
  std::vector<EnvEntry> entries = EntriesFromList(list, EnvSource::kProcess);
  // This filter is what keeps the tool's sign-in secrets out of the child, since the child is
  // started without inheriting the environment.
  std::erase_if(entries, [](const EnvEntry& e) { return IsToolSecret(e.name); });
  return entries;
}

// Called only in verbose mode, and written to the error stream; a secret, or an inherited
// secret-looking name, shows kMask instead of its value.
void ListEnvironment(std::ostream& err, const std::vector<EnvEntry>& env) {
  output::InfoStep(err, "Resolved environment:");
  for (const EnvEntry& entry : env) {
    // Names and values come from the cloud too: one line each, no control reaches the terminal.
    const std::string text = entry.name + "=" + (MaskedInListing(entry) ? kMask : entry.value);
    err << "    " << encoding::EscapeControls(text, encoding::LineEnds::kEscaped) << "\n";
  }
}

// "Yes" or "No", starting at no; a question that fails counts as no.
bool AskStopCompose() {
  auto field =
      std::make_shared<ui::term::ConfirmField>("Stop compose services?", "Yes", "No", false);
  // If the form throws, the compose services are left running.
  try {
    ui::term::Form(field).Run();
  } catch (const std::exception&) {
    return false;
  }
  return field->value();
}

void RunService(cli::Context& ctx) {
  // Ctrl+C ends the run context and the tool goes on to its closing steps; a second one ends
  // the tool.
  process::InterruptScope interrupts({}, /*first_only=*/true);
  const std::stop_token run = interrupts.token();
  const GlobalOptions options = ConfigFrom(ctx.values)->Options();

  // The project file is loaded first, because both the service choice and its directory come from
  // it.
  LoadedProject project = Step("failed to load config", [] { return LoadConfig(); });
  const ServiceConfig& service =
      SelectEcsService(ctx.GetString("service"), project.config,
                       [](const std::string& title, const std::vector<std::string>& names) {
                         return ui::Select(title, names, "");
                       });
  const std::string main_package = FindMainPackage(project.dir, service);
  aws::Config cloud = LoadCloudConfig(ctx.out, service, options.env);

  const std::string& family = service.ecs->task_definition;
  output::InfoStep(ctx.out, "Pulling task definition " + encoding::Quote(family) + "...");
  nlohmann::json definition = Step("describe task definition",
                                   [&] { return aws::Ecs(cloud).DescribeTaskDefinition(family); });
  output::InfoStep(ctx.out, "Resolving environment variables and secrets...");
  std::vector<EnvEntry> container = Step("resolve env", [&] {
    return ResolveEnv(definition, service.ecs->container, aws::SecretsManager(cloud));
  });
  // The layers come in increasing strength. For example, a PATH that is inherited and also set in
  // local_env keeps its first position but takes the local value.
  const std::vector<EnvEntry> env = BuildEnv(
      {InheritedEnv(), container, EntriesFromMap(project.config.local_env, EnvSource::kLocal)});
  if (options.verbose) ListEnvironment(ctx.err, env);

  // The service's configured run arguments come first, then the command line's. For example, run
  // args "--port 8080" and "-- --debug" give "--port 8080 --debug".
  std::vector<std::string> args = service.run ? service.run->args : std::vector<std::string>();
  args.insert(args.end(), ctx.args.begin(), ctx.args.end());

  const bool clean = ctx.GetBool("clean");
  const bool has_compose = !FindComposeFile(project.dir).empty();
  // With --clean the volumes are wiped before the dependencies start. The flush puts the status
  // line out before compose writes anything.
  if (has_compose) {
    output::InfoStep(ctx.out,
                     clean ? "Wiping compose volumes..." : "Starting compose dependencies...");
    ctx.out.flush();
    Step("compose", [&] { EnsureComposeUp(project.dir, clean, run); });
  }

  std::string joined;
  // Used only in the status line; the arguments are joined by spaces, not quoted.
  for (const std::string& arg : args) joined += (joined.empty() ? "" : " ") + arg;
  output::SuccessStep(ctx.out, "Resolved " + std::to_string(env.size()) + " env vars, running " +
                                   main_package + " " + joined + "...");
  ctx.out.flush();

  // Assigned field by field: g++ 12 warns falsely about the map inside a designated `env`.
  process::Command go;
  go.argv = {"go", "run", main_package};
  // With inheritance off, the variables set below are the child's whole environment.
  go.env.inherit = false;
  go.cwd = project.dir;
  go.foreground = true;
  go.argv.insert(go.argv.end(), args.begin(), args.end());
  // BuildEnv leaves each name once, so every assignment sets a distinct variable.
  for (const EnvEntry& entry : env) go.env.changes[entry.name] = entry.value;
  // A failure is recorded rather than thrown, so the compose question below is still asked after a
  // failed or interrupted run.
  std::string failure;
  try {
    process::Result result = process::Run(go, run);
    if (!result.Succeeded()) failure = result.Status();
  } catch (const std::exception& e) {
    failure = e.what();
  }

  // Asked only when compose was started; the answer defaults to no.
  if (has_compose && AskStopCompose()) {
    output::InfoStep(ctx.out, "Stopping compose services...");
    ctx.out.flush();
    try {
      process::Run({.argv = {"docker", "compose", "stop"},
                    .cwd = project.dir,
                    .in = process::Input::kNull,
                    .out = process::Output::kStderr,
                    .err = process::Output::kStderr});
    } catch (const std::exception&) {
      // Stopping the dependencies is a courtesy; its failure is no failure of the run.
    }
  }
  // Ctrl+C is how a service is stopped; anything else that ended it is the run's failure.
  if (!failure.empty() && !run.stop_requested()) throw Error("go run: " + failure);
}

}  // namespace

// Builds the "run" command with its example, its handler and the --service (-s) and --clean flags.
std::unique_ptr<cli::Command> NewRunCommand() {
  auto command = std::make_unique<cli::Command>(
      "run", "Run a service locally with env vars from its ECS task definition");
  command->SetExample(kExample);
  command->SetRun(RunService);
  command->Flags().String("service", "s", "", "Service name from .orvo.yaml");
  command->Flags().Bool("clean", "", false,
                        "Wipe compose volumes (down -v) before starting dependencies");
  return command;
}

}  // namespace orvo::command::projectcmd
