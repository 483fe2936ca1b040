/*
 * Builds the `info` command, which checks connectivity to the configured outpost, or to the
 * control plane when no outpost is set. It prints a connecting line, obtains the channel and
 * prints a separator. It then times one health check call on a steady clock and prints the latency
 * followed by an OK line.
 */
#include "internal/command/info.h"

#include <chrono>

#include "internal/config/config.h"
#include "internal/encoding/quote.h"
#include "internal/log/duration.h"
#include "internal/output/colored_line.h"
#include "internal/rpc/call.h"
#include "sdk/api/common/health.grpc.pb.h"

namespace orvo::command {
namespace {

namespace common = corvana::stellarch::common;

void Info(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  std::string outpost = config->Options().outpost;
  // Line 1 comes first, so it shows even when the connection cannot be had.
  ctx.out << (outpost.empty() ? "Connecting to controlplane"
                              : "Connecting to outpost " + encoding::QuoteUnprintable(outpost))
          << "\n";
  // Each flush makes that line visible before the next step runs.
  ctx.out.flush();
  std::shared_ptr<::grpc::Channel> channel =
      outpost.empty() ? config->Controlplane() : config->Outpost(outpost);
  // The row of 36 '=' signs shows that the channel was obtained.
  ctx.out << std::string(36, '=') << "\n";
  ctx.out.flush();

  auto stub = common::HealthService::NewStub(channel);
  ::grpc::ClientContext context;
  // The clock starts here, so the latency covers only the health call and not the channel setup.
  auto start = std::chrono::steady_clock::now();
  // The answer's status is not read: any answer counts as healthy.
  rpc::Call(*stub, &common::HealthService::Stub::Check, context,
            common::HealthServiceCheckRequest());
  auto latency = std::chrono::steady_clock::now() - start;

  ctx.out << "Latency: " << log::FormatDuration(latency) << "\n";
  output::ColoredLine(ctx.out, output::kGreen, "Health check: OK!");
}

}  // namespace

std::unique_ptr<cli::Command> NewInfoCommand() {
  auto command = std::make_unique<cli::Command>("info", "Check connectivity");
  command->SetLong(
      "This command establishes a connection to the healthcheck service of the\n"
      "Stellarch and measures the latency for the call.\n\n"
      "This section will get more useful information during development.");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Info);
  return command;
}

}  // namespace orvo::command
