/*
 * Builds the mail create-config command: it resolves the instance from its flag, takes the domain
 * from the flag or a prompt, asks the instance's outpost to create the configuration, then prints
 * a success box and the DNS records the answer lists.
 */
#include "internal/command/kit/prompt_flags.h"
#include "internal/command/mail/commands.h"
#include "internal/command/mail/mail_config.h"
#include "internal/output/output.h"
#include "internal/rpc/call_on.h"
#include "internal/ui/prompts.h"

namespace orvo::command::mailcmd {
namespace {

// Any domain is taken, also one not connected to the instance: the outpost decides.
void CreateConfig(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto instance = picker::InstanceFlag(*config, ctx, "instance-id");
  op::MailServiceCreateMailConfigRequest request;
  request.set_instance_id(instance->instance_id());
  request.set_domain(ui::InputFlag(kit::PromptFlags(ctx), "domain", "Domain", ""));
  // The call goes to the instance's own outpost, not to the control plane.
  auto answer =
      rpc::CallOn(MailOutpost(ctx, *instance), &op::MailService::Stub::CreateMailConfig, request);
  output::SuccessBox(ctx.out, "mail config " + request.domain() + " has been created for instace " +
                                  instance->instance_id());
  ctx.out << "The following DNS records need to be created\n";
  WriteDnsRecords(ctx.out, answer.spf_record(), answer.dmarc_record(), answer.dkim_records());
}

}  // namespace

std::unique_ptr<cli::Command> NewCreateConfigCommand() {
  auto command = std::make_unique<cli::Command>("create-config", "Create mail config");
  // Extra positional arguments are accepted and not used.
  command->SetArgs(cli::ArbitraryArgs()).SetRun(CreateConfig);
  command->Flags().String("instance-id", "", "", "Instance ID");
  command->Flags().String("domain", "", "", "Domain");
  return command;
}

}  // namespace orvo::command::mailcmd
