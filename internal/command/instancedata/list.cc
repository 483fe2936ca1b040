#include "internal/command/instancedata/commands.h"
#include "internal/config/config.h"
#include "internal/output/output.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/outpost/v202307/instance_data.grpc.pb.h"
#include "sdk/api/search/instance/instance.pb.h"

namespace orvo::command::instancedatacmd {
namespace {

namespace op = ::corvana::stellarch::v202307;

// Always one line of JSON, whatever the output option: the records are read by programs.
void List(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto instance = picker::InstanceFlag(*config, ctx, "instance-id");
  op::InstanceDataServiceListRequest request;
  request.set_instance_id(instance->instance_id());
  auto answer =
      rpc::CallOn(config->Outpost(instance->outpost_id()), &op::InstanceDataService::Stub::List,
                  request, &op::InstanceDataServiceListResponse::items_size);
  output::WriteProtoJson(ctx.out, answer, output::JsonForm::kCompact);
  ctx.out.clear();  // a failed write is not the command's failure
}

}  // namespace

std::unique_ptr<cli::Command> NewListCommand() {
  auto command = std::make_unique<cli::Command>("list", "List instance data");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(List);
  command->Flags().String("instance-id", "", "", "Instance ID");
  return command;
}

}  // namespace orvo::command::instancedatacmd
