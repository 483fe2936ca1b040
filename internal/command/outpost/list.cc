#include "internal/command/outpost/commands.h"
#include "internal/config/config.h"
#include "internal/output/output.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/controlplane/v202310/outpost.grpc.pb.h"

namespace orvo::command::outpostcmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

// The value's name, or its number when it has none.
std::string TypeText(cp::OutpostType type) {
  const std::string& name = cp::OutpostType_Name(type);
  return name.empty() ? std::to_string(static_cast<int>(type)) : name;
}

void List(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  const GlobalOptions options = config->Options();
  // The first page only: the platform has few outposts.
  auto answer =
      rpc::CallOn(config->Controlplane(), &cp::OutpostService::Stub::List,
                  cp::OutpostServiceListRequest(), &cp::OutpostServiceListResponse::outposts_size);
  if (options.JsonOutput()) {
    output::WriteProtoJson(ctx.out, answer, output::JsonForm::kMultiline);
    return;
  }
  // Without a layout of the user's the time reads as in the other tables, not as nothing.
  const std::string layout =
      options.date_format.empty() ? std::string(output::kTableTime) : options.date_format;
  output::ListTable table({"ID", "Created", "Type", "AWS Region", "AWS Account ID", "Endpoint"});
  for (const cp::Outpost& outpost : answer.outposts()) {
    table.AddRow({outpost.id(), output::FormatTime(outpost.created_at(), layout),
                  TypeText(outpost.outpost_type()), outpost.aws_region(), outpost.aws_account_id(),
                  outpost.endpoint_host()});
  }
  table.Write(ctx.out);
}

}  // namespace

std::unique_ptr<cli::Command> NewListCommand() {
  auto command = std::make_unique<cli::Command>("list", "List outposts");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(List);
  return command;
}

}  // namespace orvo::command::outpostcmd
