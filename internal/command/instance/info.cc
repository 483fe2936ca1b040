/*
 * Shows one instance's details. The picker resolves the instance from its flag, asking when the
 * flag is empty, and a Get goes to that instance's outpost. When JSON output is set, the whole
 * answer is written as multi-line protobuf JSON. Otherwise a fixed two-column table of thirteen
 * chosen fields is written. Fields outside those thirteen appear only in JSON, and timestamps that
 * are not set become empty cells in the table.
 */
#include "internal/command/instance/commands.h"
#include "internal/config/config.h"
#include "internal/log/log.h"
#include "internal/output/output.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/outpost/v202307/instance.grpc.pb.h"
#include "sdk/api/search/instance/instance.pb.h"

namespace orvo::command::instancecmd {
namespace {

namespace op = ::corvana::stellarch::v202307;

// An unset time shows as an empty cell rather than as the start of 1970: an instance that is
// not deleted has no deletion time.
std::string TimeCell(bool set, const google::protobuf::Timestamp& time) {
  // The choice is made by presence and not by value, so a timestamp that is set always gets a
  // formatted cell.
  return set ? output::FormatTime(time, output::kTableTime) : "";
}

// Every row is added whatever its value, so the table always has thirteen rows; a zero tier, for
// example, shows as 0.
void WriteTable(std::ostream& out, const op::InstanceServiceGetResponse& answer) {
  output::RecordTable table;
  table.Add("Instance ID", answer.instance_id());
  table.Add("Version ID", answer.version_id());
  table.Add("Created at", TimeCell(answer.has_created_at(), answer.created_at()));
  table.Add("Cache ID", answer.cache_id());
  table.Add("Database ID", answer.database_id());
  table.Add("Opensearch ID", answer.opensearch_id());
  table.Add("S3 public", answer.public_s3_bucket());
  table.Add("S3 private", answer.private_s3_bucket());
  table.Add("Shop status", answer.shop_status());
  table.Add("Is ready", TimeCell(answer.has_is_ready(), answer.is_ready()));
  table.Add("Tier", answer.tier());
  table.Add("Deleted at", TimeCell(answer.has_deleted_at(), answer.deleted_at()));
  table.Add("Hard deleted at", TimeCell(answer.has_hard_deleted_at(), answer.hard_deleted_at()));
  table.Write(out);
}

void Info(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto instance = picker::InstanceFlag(*config, ctx, "instance-id");
  // Written only when debug logging is on, for example with -v.
  log::Debug("fetching instance info",
             {{"instance_id", instance->instance_id()}, {"outpost_id", instance->outpost_id()}});
  op::InstanceServiceGetRequest request;
  request.set_instance_id(instance->instance_id());
  auto answer = rpc::CallOn(config->Outpost(instance->outpost_id()),
                            &op::InstanceService::Stub::Get, request);
  // The output form is checked after the call, so both forms send the same Get.
  if (config->Options().JsonOutput()) {
    output::WriteProtoJson(ctx.out, answer, output::JsonForm::kMultiline);
  } else {
    WriteTable(ctx.out, answer);
  }
}

}  // namespace

std::unique_ptr<cli::Command> NewInfoCommand() {
  auto command = std::make_unique<cli::Command>("info", "Get information about an instance");
  command->SetExample(
      "  # Interactive instance picker\n"
      "  orvo instance info\n"
      "\n"
      "  # Specify instance directly\n"
      "  orvo instance info --instance-id abc123");
  command->Flags().String("instance-id", "", "", "ID of the instance to show");
  // When the instance-id flag is empty, the picker asks; off a terminal that fails with an error.
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Info);
  return command;
}

}  // namespace orvo::command::instancecmd
