#include "internal/command/root.h"

#include <any>
#include <iostream>
#include <map>

#include "internal/auth/openssl_at_exit.h"
#include "internal/cli/builtins.h"
#include "internal/command/auth/auth.h"
#include "internal/command/backup/backup.h"
#include "internal/command/cache/cache.h"
#include "internal/command/database/database.h"
#include "internal/command/info.h"
#include "internal/command/instance/instance.h"
#include "internal/command/instancedata/instancedata.h"
#include "internal/command/mail/mail.h"
#include "internal/command/opensearch/opensearch.h"
#include "internal/command/outpost/outpost.h"
#include "internal/command/project/project.h"
#include "internal/command/ratelimit/ratelimit.h"
#include "internal/command/reindex/reindex.h"
#include "internal/command/rollout/rollout.h"
#include "internal/command/self_update.h"
#include "internal/command/snapshot/snapshot.h"
#include "internal/command/tunnel.h"
#include "internal/command/version/version.h"
#include "internal/config/config.h"
#include "internal/log/log.h"
#include "internal/registry.h"
#include "internal/version.h"
#include "sdk/api/deferred_descriptors.h"

namespace orvo::command {
namespace {

void RegisterGlobalFlags(cli::Command& root) {
  Registry& registry = Registry::Global();
  registry.SetEnvPrefix("orvo");
  registry.AutomaticEnv();

  cli::FlagSet& flags = root.PersistentFlags();
  // Accepted and ignored, so that scripts written for the older commands keep running.
  flags.Bool("v2", "", false, "Deprecated: Use infra v2 commands");
  flags.String("endpoint", "", "", "Override the default endpoint [host:port]");
  flags.String("env", "", "staging", "Environment: staging, production, local");
  flags.String("output", "", "text", "Output format: text, json");
  flags.String("outpost", "", "", "Outpost ID");
  flags.String("client-id", "", "", "Client ID");
  flags.String("client-secret", "", "", "Client Secret");
  flags.Bool("verbose", "v", false, "Verbose output");

  for (const auto& flag : flags.all()) {
    const cli::Flag* f = flag.get();
    registry.BindFlag(f->name(),
                      {[f] { return f->changed(); }, [f] { return f->Text(); }, f->default_text()});
  }
  registry.BindEnv("client-id", {"ORVO_CLIENT_ID", "COGNITO_CLIENT_ID"});
  registry.BindEnv("client-secret", {"ORVO_CLIENT_SECRET", "COGNITO_CLIENT_SECRET"});
  registry.BindEnv("token-url", {"ORVO_TOKEN_URL", "COGNITO_TOKEN_URL"});
  registry.BindEnv("env", {"ORVO_ENV"});
  // Nothing reads this key, on purpose: STELLARCH_ENDPOINT changes nothing, and ORVO_ENDPOINT
  // sets `endpoint` through the automatic rule. Only the names stay known to the registry.
  registry.BindEnv("stellarch-endpoint", {"ORVO_ENDPOINT", "STELLARCH_ENDPOINT"});
}

// Runs before every command, not for the version flag, help or completion, which so never
// set up OpenSSL.
void PrepareCommand(cli::Context& ctx) {
  auth::KeepOpenSslAtExit();
  log::Install(ConfigFrom(ctx.values)->Options().verbose ? log::Level::kDebug : log::Level::kWarn,
               ctx.err);
  api::RegisterDescriptors();
}

struct GroupMembers {
  const char* id;
  const char* title;
  std::vector<std::unique_ptr<cli::Command>> commands;
};

}  // namespace

std::unique_ptr<cli::Command> NewRootCommand() {
  auto root = std::make_unique<cli::Command>("orvo", "CLI tool to work with Stellarch");
  RegisterGlobalFlags(*root);
  root->SetVersion(VersionLine()).SetPersistentPreRun(PrepareCommand);

  GroupMembers groups[4] = {{"instance", "Instance Commands:", {}},
                            {"infrastructure", "Infrastructure Commands:", {}},
                            {"operations", "Operations Commands:", {}},
                            {"project", "Project Commands:", {}}};
  groups[0].commands.push_back(instancecmd::NewCommand());
  groups[0].commands.push_back(snapshotcmd::NewCommand());
  groups[0].commands.push_back(instancedatacmd::NewCommand());
  groups[0].commands.push_back(backupcmd::NewCommand());
  groups[1].commands.push_back(databasecmd::NewCommand());
  groups[1].commands.push_back(cachecmd::NewCommand());
  groups[1].commands.push_back(opensearchcmd::NewCommand());
  groups[1].commands.push_back(mailcmd::NewCommand());
  groups[1].commands.push_back(outpostcmd::NewCommand());
  groups[2].commands.push_back(reindexcmd::NewCommand());
  groups[2].commands.push_back(ratelimitcmd::NewCommand());
  groups[2].commands.push_back(NewTunnelCommand());
  groups[2].commands.push_back(versioncmd::NewCommand());
  groups[2].commands.push_back(rolloutcmd::NewCommand());
  groups[3].commands.push_back(projectcmd::NewCommand());

  for (auto& group : groups) root->AddGroup(group.id, group.title);
  for (auto& group : groups) {
    for (auto& command : group.commands) {
      command->SetGroup(group.id);
      root->AddCommand(std::move(command));
    }
  }
  root->AddCommand(authcmd::NewCommand());
  root->AddCommand(NewSelfUpdateCommand());
  root->AddCommand(NewInfoCommand());
  cli::AddBuiltinCommands(*root);
  return root;
}

void Execute(cli::Command& root, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err) {
  // Never destroyed: the process's end reclaims it, and a start-up pays nothing at exit for it.
  static Config& config = *new Config;
  // However the command ended, its connections close now: left to the registry's static
  // destruction, gRPC would tear them down while the statics it uses are going.
  struct CloseConnections {
    ~CloseConnections() { config.CloseConnections(); }
  } close_connections;
  std::map<std::string, std::any> values;
  config.Inject(values);
  root.Execute(args, out, err, values);
}

}  // namespace orvo::command
