/*
 * Looks up an instance's identifier by its name at the control plane and prints only that
 * identifier followed by a newline. The name comes only from its flag. An empty name throws before
 * any channel is opened, so no call is made.
 */
#include "internal/command/instance/commands.h"
#include "internal/config/config.h"
#include "internal/error.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/controlplane/v202310/instance.grpc.pb.h"

namespace orvo::command::instancecmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

// For scripts: no prompt, no picker, the identifier alone on its line.
void GetIdByName(cli::Context& ctx) {
  cp::InstanceServiceGetIdByNameRequest request;
  request.set_instance_name(ctx.GetString("instance-name"));
  // A missing flag and an explicitly empty value both end here, since the flag defaults to "".
  if (request.instance_name().empty()) throw Error("instance name is required");
  // The identifier in the answer is printed as it comes, with no check that it is non-empty.
  ctx.out << rpc::CallOn(ConfigFrom(ctx.values)->Controlplane(),
                         &cp::InstanceService::Stub::GetIdByName, request)
                 .instance_id()
          << "\n";
}

}  // namespace

std::unique_ptr<cli::Command> NewGetIdByNameCommand() {
  auto command =
      std::make_unique<cli::Command>("get-id-by-name", "Get instance id for a given name");
  command->Flags().String("instance-name", "", "", "Instance name");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(GetIdByName);
  return command;
}

}  // namespace orvo::command::instancecmd
