/*
 * Builds `cache redis-cli`: it opens a tunnel to the cache on a background task, waits until redis
 * answers on the local port, then runs a redis shell on standard input. After each wait
 * ThrowIfEnded is checked, so an ended tunnel is reported as an error.
 */
#include <unistd.h>

#include "internal/command/cache/commands.h"
#include "internal/command/localshell/local_port.h"
#include "internal/command/localshell/tunnel_task.h"
#include "internal/config/config.h"
#include "internal/docker/readiness.h"
#include "internal/docker/shells.h"
#include "internal/error.h"
#include "internal/tunnel/tunnel.h"

namespace orvo::command::cachecmd {
namespace {

void RedisCli(cli::Context& ctx) {
  const std::string cache_id = ctx.GetString("cache-id");
  const bool read_only = ctx.GetBool("readonly");
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  const std::string outpost_id = config->Options().outpost;
  // The outpost comes from the global option only; without it nothing is opened.
  if (outpost_id.empty()) throw Error("outpost is required");
  const std::string port = localshell::LocalPort(ctx, "6379");
  // The task gets a std::stop_token and its own copies of the identifiers, port and flag, the
  // config by shared pointer and ctx.out by reference.
  localshell::TunnelTask tunnel(ctx.out, [config, &out = ctx.out, cache_id, outpost_id, read_only,
                                          port](std::stop_token stop) {
    tunnel::CacheTunnel(stop, *config, out,
                        {.cache_id = cache_id,
                         .outpost_id = outpost_id,
                         .read_only = read_only,
                         .local_port = port});
  });
  docker::WaitForRedis(tunnel.ended(), "127.0.0.1", port);
  tunnel.ThrowIfEnded();
  docker::RunRedisShell(tunnel.ended(), ctx.out, STDIN_FILENO, port);
  tunnel.ThrowIfEnded();
}

}  // namespace

std::unique_ptr<cli::Command> NewRedisCliCommand() {
  auto command =
      std::make_unique<cli::Command>("redis-cli", "Execute a redis cli to an cache instance");
  command->Flags().String("cache-id", "", "", "ID of the cache to connect to");
  command->Flags().MarkRequired("cache-id");
  command->Flags().Bool("readonly", "", false, "Open a tunnel to the read-only endpoint");
  command->Flags().Bool("random-port", "", true, "Use a random local port");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(RedisCli);
  return command;
}

}  // namespace orvo::command::cachecmd
