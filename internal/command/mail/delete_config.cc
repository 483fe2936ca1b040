/*
 * Builds delete-config: the instance is resolved, one of its selectable domains is picked, the
 * user confirms, and only then is the instance's outpost asked to delete that domain's
 * configuration.
 */
#include "internal/command/mail/commands.h"
#include "internal/command/mail/mail_config.h"
#include "internal/output/output.h"
#include "internal/rpc/call_on.h"
#include "internal/ui/prompts.h"

namespace orvo::command::mailcmd {
namespace {

// Declining keeps the configuration and is no failure.
void DeleteConfig(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto instance = picker::InstanceFlag(*config, ctx, "instance-id");
  // Without selectable domains ChooseDomain has already printed its notice; the command then ends
  // with success and sends nothing.
  std::optional<std::string> domain = ChooseDomain(ctx, *instance);
  if (!domain) return;
  // The default answer is no, and the tests show that off a terminal the question counts as no, so
  // nothing is printed or deleted.
  if (!ui::Confirm("This will delete the mail config for the selected domain. Continue?", false)) {
    return;
  }
  op::MailServiceDeleteMailConfigRequest request;
  request.set_instance_id(instance->instance_id());
  request.set_domain(*domain);
  rpc::CallOn(MailOutpost(ctx, *instance), &op::MailService::Stub::DeleteMailConfig, request);
  output::SuccessBox(ctx.out, "mail config " + *domain + " has been removed for instace " +
                                  instance->instance_id());
}

}  // namespace

std::unique_ptr<cli::Command> NewDeleteConfigCommand() {
  auto command = std::make_unique<cli::Command>("delete-config", "Delete mail config");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(DeleteConfig);
  command->Flags().String("instance-id", "", "", "Instance ID");
  command->Flags().String("domain", "", "", "Domain");
  return command;
}

}  // namespace orvo::command::mailcmd
