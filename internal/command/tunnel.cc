/*
 * Implements `tunnel`. RunTunnel first checks that a local port is given or a random one is
 * wanted, and that an outpost is configured. It then picks the local port and announces the
 * target. Finally it hands the host and both ports to tunnel::Tunnel inside an interrupt scope, so
 * Ctrl+C ends the session.
 */
#include "internal/command/tunnel.h"

#include <ostream>

#include "internal/config/config.h"
#include "internal/error.h"
#include "internal/output/colored_line.h"
#include "internal/process/interrupt_scope.h"
#include "internal/tunnel/tunnel.h"
#include "internal/utils/port.h"

namespace orvo::command {
namespace {

void RunTunnel(cli::Context& ctx) {
  bool random_port = ctx.GetBool("random-port");
  std::string port = ctx.GetString("port");
  // The flag check comes before the config is read, so a bad flag combination fails before
  // anything else is looked at.
  if (!random_port && port.empty()) {
    throw Error("either --random-port is set to true or --port is required");
  }
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  std::string outpost = config->Options().outpost;
  if (outpost.empty()) throw Error("currently only outpost mode is supported");
  // In random mode, a failure of the free-port lookup is reported under the "get free port" step.
  std::string local_port =
      random_port ? Step("get free port", [] { return utils::GetFreePort(); }) : port;
  // ExactArgs(2) ensures that both arguments exist before RunTunnel runs.
  const std::string& host = ctx.args[0];
  const std::string& remote_port = ctx.args[1];
  output::ColoredLine(ctx.out, output::kGreen,
                      "Establishing tunnel to " + host + ":" + remote_port);
  ctx.out << "Press Ctrl+C to close the tunnel\n"
          << "Tunnel will close if no connection is established\n";
  // Ctrl+C ends the session cleanly instead of the process.
  process::InterruptScope interrupts;
  tunnel::Tunnel(interrupts.token(), *config, ctx.out,
                 tunnel::TunnelParams{.outpost_id = outpost,
                                      .remote_port = remote_port,
                                      .remote_host = host,
                                      .local_port = local_port});
}

}  // namespace

std::unique_ptr<cli::Command> NewTunnelCommand() {
  auto command = std::make_unique<cli::Command>("tunnel [remote-hostname] [remote-port]",
                                                "Establish a tunnel to a AWS resource");
  command->SetArgs(cli::ExactArgs(2))
      .SetValidArgs({"remote-hostname", "remote-port"})
      .SetRun(RunTunnel);
  command->Flags().String("port", "", "", "Local port");
  // random-port defaults to true, so a given --port takes effect only together with
  // --random-port=false.
  command->Flags().Bool("random-port", "", true, "Use a random local port");
  return command;
}

}  // namespace orvo::command
