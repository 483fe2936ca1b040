/*
 * Builds the `instance redirect-domain` command, which asks the instance's outpost to redirect one
 * of the instance's domains to another. The run fills the request from the permanent flag, the
 * resolved instance, and the domain and redirect-to values. Those two values come from their flags
 * or, through the prompt flag lookup, from a prompt. The request then goes to the outpost named by
 * the instance's outpost_id, not to the control plane.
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

void RedirectDomain(cli::Context& ctx) {
  op::InstanceDomainServiceSetRedirectRequest request;
  request.set_permanent_redirect(ctx.GetBool("permanent"));
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto instance = picker::InstanceFlag(*config, ctx, "instance-id");
  request.set_instance_id(instance->instance_id());
  // Built once and used for both inputs, so both are resolved the same way.
  const ui::FlagLookup flags = kit::PromptFlags(ctx);
  request.set_domain(ui::InputFlag(flags, "domain", "Domain name to redirect", ""));
  request.set_redirect_to(ui::InputFlag(flags, "redirect-to", "Redirect target", ""));
  // The success line prints only once CallOn has returned.
  rpc::CallOn(config->Outpost(instance->outpost_id()),
              &op::InstanceDomainService::Stub::SetRedirect, request);
  output::ColoredLine(ctx.out, output::kGreen, "Redirect set successful.");
}

}  // namespace

std::unique_ptr<cli::Command> NewRedirectDomainCommand() {
  auto command =
      std::make_unique<cli::Command>("redirect-domain", "Set a domain redirect for an instance");
  command->Flags().String("instance-id", "", "", "ID of the instance whose domain is redirected");
  command->Flags().String("domain", "", "", "Domain name");
  command->Flags().String("redirect-to", "", "", "Redirect domain to another connected domain");
  command->Flags().Bool("permanent", "", false, "Use permanent redirect status codes");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(RedirectDomain);
  return command;
}

}  // namespace orvo::command::instancecmd
