/*
 * Builds get-config: once the instance and one of its selectable domains are chosen, it fetches
 * that domain's mail configuration from the instance's outpost and prints its DNS records table.
 */
#include "internal/command/mail/commands.h"
#include "internal/command/mail/mail_config.h"
#include "internal/rpc/call_on.h"

namespace orvo::command::mailcmd {
namespace {

void GetConfig(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto instance = picker::InstanceFlag(*config, ctx, "instance-id");
  // A domain given by flag is sent as given, even one not in the list, as long as the list is not
  // empty.
  std::optional<std::string> domain = ChooseDomain(ctx, *instance);
  if (!domain) return;
  op::MailServiceGetMailConfigRequest request;
  request.set_instance_id(instance->instance_id());
  request.set_domain(*domain);
  auto answer =
      rpc::CallOn(MailOutpost(ctx, *instance), &op::MailService::Stub::GetMailConfig, request);
  WriteDnsRecords(ctx.out, answer.spf_record(), answer.dmarc_record(), answer.dkim_records());
}

}  // namespace

std::unique_ptr<cli::Command> NewGetConfigCommand() {
  auto command = std::make_unique<cli::Command>("get-config", "Get mail config");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(GetConfig);
  command->Flags().String("instance-id", "", "", "Instance ID");
  command->Flags().String("domain", "", "", "Domain");
  return command;
}

}  // namespace orvo::command::mailcmd
