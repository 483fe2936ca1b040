/*
 * Builds the `tunnel` subcommand for each family. The TunnelOf specializations hold what differs:
 * the id flag name, whether a read-only flag exists, an optional fixed local port, the help
 * example, and the tunnel function that opens the session. RunTunnel reads the flags and the
 * configured outpost into a TunnelRequest and checks both identifiers. It then prints the banner
 * and settles the local port. Last, it opens the tunnel under an interrupt scope whose stop token
 * ends the session.
 */
#include "internal/tunnel/tunnel.h"

#include <optional>
#include <stop_token>

#include "internal/command/cluster/commands.h"
#include "internal/command/cluster/kinds.h"
#include "internal/config/config.h"
#include "internal/error.h"
#include "internal/output/output.h"
#include "internal/process/interrupt_scope.h"
#include "internal/utils/port.h"

namespace orvo::command::clustercmd {
namespace {

// Family-neutral inputs gathered from flags and config. Each TunnelOf::Open maps them onto its own
// family's tunnel call.
struct TunnelRequest {
  std::string cluster_id;
  std::string outpost_id;
  bool read_only = false;
  bool random_port = false;
  std::string local_port = {};  // empty for a family whose tunnel chooses its own port
};

// How each family's tunnel is opened.
template <class Kind>
struct TunnelOf;

template <>
struct TunnelOf<DatabaseCluster> {
  static constexpr const char* kIdFlag = "id";
  static constexpr bool kReadOnlyFlag = true;
  // The local port used when the random-port flag is turned off.
  static constexpr std::optional<const char*> kFixedPort = "3306";
  static constexpr const char* kExample =
      "  # Specify database directly\n"
      "  orvo database tunnel --outpost op-eu1 --id db-abc123\n"
      "\n"
      "  # Read-only connection\n"
      "  orvo database tunnel --outpost op-eu1 --id db-abc123 --readonly";
  static void Open(std::stop_token stop, Config& config, std::ostream& out,
                   const TunnelRequest& r) {
    tunnel::DatabaseTunnel(stop, config, out,
                           {.database_id = r.cluster_id,
                            .outpost_id = r.outpost_id,
                            .read_only = r.read_only,
                            .local_port = r.local_port});
  }
};

template <>
struct TunnelOf<CacheCluster> {
  static constexpr const char* kIdFlag = "cache-id";
  static constexpr bool kReadOnlyFlag = true;
  static constexpr std::optional<const char*> kFixedPort = "6379";
  static constexpr const char* kExample =
      "  # Specify cache directly\n"
      "  orvo cache tunnel --outpost op-eu1 --cache-id cache-abc123";
  static void Open(std::stop_token stop, Config& config, std::ostream& out,
                   const TunnelRequest& r) {
    tunnel::CacheTunnel(stop, config, out,
                        {.cache_id = r.cluster_id,
                         .outpost_id = r.outpost_id,
                         .read_only = r.read_only,
                         .local_port = r.local_port});
  }
};

template <>
struct TunnelOf<OpensearchCluster> {
  static constexpr const char* kIdFlag = "id";
  static constexpr bool kReadOnlyFlag = false;
  // With no fixed port, local_port stays empty and random_port goes straight to OpensearchTunnel
  // instead.
  static constexpr std::optional<const char*> kFixedPort = std::nullopt;
  static constexpr const char* kExample = "";
  static void Open(std::stop_token stop, Config& config, std::ostream& out,
                   const TunnelRequest& r) {
    tunnel::OpensearchTunnel(stop, config, out, r.cluster_id, r.outpost_id, r.random_port);
  }
};

template <class Kind>
void RunTunnel(cli::Context& ctx) {
  using Of = TunnelOf<Kind>;
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  TunnelRequest request{.cluster_id = ctx.GetString(Of::kIdFlag),
                        .outpost_id = config->Options().outpost,
                        .read_only = Of::kReadOnlyFlag && ctx.GetBool("readonly"),
                        .random_port = ctx.GetBool("random-port")};
  // Both identifiers are checked before the banner is printed, so a missing one produces no tunnel
  // output.
  if (request.cluster_id.empty()) throw Error(std::string(Of::kIdFlag) + " is required");
  if (request.outpost_id.empty()) throw Error("outpostID is required");
  output::ColoredLine(
      ctx.out, output::kGreen,
      "Establishing tunnel to " + std::string(Kind::kNoun) + " " + request.cluster_id);
  ctx.out << "Press Ctrl+C to close the tunnel\n"
          << "Tunnel will close if no connection is established\n";
  // This compile-time branch runs only for families with a fixed port. It fills local_port with
  // either a free port found through the named step or the fixed value. For example, a database
  // tunnel with random-port off gets "3306".
  if constexpr (Of::kFixedPort.has_value()) {
    request.local_port = request.random_port
                             ? Step("get free port", [] { return utils::GetFreePort(); })
                             : std::string(*Of::kFixedPort);
  }
  // Ctrl+C ends the session cleanly instead of the process.
  process::InterruptScope interrupts;
  // The interrupt scope starts only after the port is settled, and its stop token is handed to
  // Open. Failures surface under the "tunnel failed" step name.
  Step("tunnel failed", [&] { Of::Open(interrupts.token(), *config, ctx.out, request); });
}

}  // namespace

template <class Kind>
std::unique_ptr<cli::Command> NewTunnelCommand() {
  using Of = TunnelOf<Kind>;
  auto command = std::make_unique<cli::Command>(
      "tunnel", "Establish a tunnel to a " + std::string(Kind::kNoun) + " instance");
  // An empty example string, as opensearch has, leaves SetExample uncalled.
  if (*Of::kExample) command->SetExample(Of::kExample);
  command->Flags().String(Of::kIdFlag, "", "", "ID of the " + std::string(Kind::kNoun));
  if (Of::kReadOnlyFlag) {
    command->Flags().Bool("readonly", "", false, "Open a tunnel to the read-only endpoint");
  }
  // This flag defaults to true, so a fixed port applies only when the user turns the flag off.
  command->Flags().Bool("random-port", "", true, "Use a random local port");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(RunTunnel<Kind>);
  return command;
}

template std::unique_ptr<cli::Command> NewTunnelCommand<DatabaseCluster>();
template std::unique_ptr<cli::Command> NewTunnelCommand<CacheCluster>();
template std::unique_ptr<cli::Command> NewTunnelCommand<OpensearchCluster>();

}  // namespace orvo::command::clustercmd
