/*
 * Builds list-configs: every mail configuration of the instance is fetched from its outpost and
 * shown as an info box when there are none, or as a table with one row per configuration.
 */
#include "internal/command/mail/commands.h"
#include "internal/command/mail/mail_config.h"
#include "internal/output/output.h"
#include "internal/rpc/call_on.h"

namespace orvo::command::mailcmd {
namespace {

// "-" for a configuration never verified, which may also come as the zero instant of year 1.
std::string LastVerified(const op::MailConfig& config) {
  // Seconds of 0001-01-01T00:00:00Z counted from the Unix epoch; the test's lastVerifiedAt of that
  // instant shows as "-".
  constexpr int64_t kYearOne = -62135596800;
  const auto& time = config.last_verified_at();
  if (!config.has_last_verified_at() || (time.seconds() == kYearOne && time.nanos() == 0)) {
    return "-";
  }
  return output::FormatTime(time, output::kLongTime);
}

void ListConfigs(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto instance = picker::InstanceFlag(*config, ctx, "instance-id");
  op::MailServiceListMailConfigsRequest request;
  request.set_instance_id(instance->instance_id());
  auto answer = rpc::CallOn(MailOutpost(ctx, *instance), &op::MailService::Stub::ListMailConfigs,
                            request, &op::MailServiceListMailConfigsResponse::mail_configs_size);
  if (answer.mail_configs().empty()) {
    output::InfoBox(ctx.out, "No mail configs found");
    return;
  }
  output::ListTable table({"Domain", "SES source arn", "Verified", "Last verified"});
  for (const op::MailConfig& config : answer.mail_configs()) {
    // verified is a bool, which the table writes as true or false; an unset one reads false.
    table.AddRow(
        {config.domain(), config.ses_source_arn(), config.verified(), LastVerified(config)});
  }
  table.Write(ctx.out);
}

}  // namespace

std::unique_ptr<cli::Command> NewListConfigsCommand() {
  auto command = std::make_unique<cli::Command>("list-configs", "List mail configs");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(ListConfigs);
  command->Flags().String("instance-id", "", "", "Instance ID");
  return command;
}

}  // namespace orvo::command::mailcmd
