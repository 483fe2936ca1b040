/*
 * Assigns a domain to an instance through the outpost that hosts it. The instance is chosen by
 * flag first, and its outpost id decides which connection the Assign call uses. The domain comes
 * from its flag or, when that is empty, from a prompt. The optional redirect target is copied as
 * given. A green line is printed only after the call returns without throwing.
 */
#include "internal/command/instance/commands.h"
#include "internal/command/kit/prompt_flags.h"
#include "internal/config/config.h"
#include "internal/output/output.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call_on.h"
#include "internal/ui/prompts.h"
#include "sdk/api/outpost/v202307/instance_domain.grpc.pb.h"
#include "sdk/api/search/instance/instance.pb.h"

namespace orvo::command::instancecmd {
namespace {

namespace op = ::corvana::stellarch::v202307;

void ConnectDomain(cli::Context& ctx) {
  op::InstanceDomainServiceAssignRequest request;
  // Defaults to "". An empty proto3 string is left off the wire, so a run without --redirect-to
  // sends no redirectTo, as the first test case expects.
  request.set_redirect_to(ctx.GetString("redirect-to"));
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  // Resolved before the domain prompt, so an unknown instance fails without asking for the domain.
  auto instance = picker::InstanceFlag(*config, ctx, "instance-id");
  request.set_instance_id(instance->instance_id());
  request.set_domain(ui::InputFlag(kit::PromptFlags(ctx), "domain", "Domain name to connect", ""));
  // Goes to the instance's own outpost, not the control plane; Assign is the only call made.
  rpc::CallOn(config->Outpost(instance->outpost_id()), &op::InstanceDomainService::Stub::Assign,
              request);
  output::ColoredLine(ctx.out, output::kGreen, "Connection successful.");
}

}  // namespace

std::unique_ptr<cli::Command> NewConnectDomainCommand() {
  auto command =
      std::make_unique<cli::Command>("connect-domain", "Connect a domain to an instance");
  command->Flags().String("instance-id", "", "", "Instance ID to connect the domain to");
  command->Flags().String("domain", "", "", "Domain name");
  command->Flags().String("redirect-to", "", "", "Redirect domain to another connected domain");
  // ArbitraryArgs lets stray positional arguments through, and ConnectDomain ignores them.
  command->SetArgs(cli::ArbitraryArgs()).SetRun(ConnectDomain);
  return command;
}

}  // namespace orvo::command::instancecmd
