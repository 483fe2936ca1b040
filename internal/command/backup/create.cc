/*
 * Builds the `backup create` command: it resolves an instance from the "instance-id" flag through
 * the picker, asks that instance's outpost to start a backup of it, and prints the command for
 * following the workflow the outpost started.
 */
#include "internal/command/backup/commands.h"
#include "internal/command/backup/tctl_hint.h"
#include "internal/config/config.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/outpost/v202307/backup.grpc.pb.h"
#include "sdk/api/search/backup/backup.pb.h"
#include "sdk/api/search/instance/instance.pb.h"

namespace orvo::command::backupcmd {
namespace {

namespace op = ::corvana::stellarch::v202307;

// The backup goes to the instance's own outpost, whatever the global outpost option says.
void Create(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto instance = picker::InstanceFlag(*config, ctx, "instance-id");
  op::BackupServiceCreateRequest request;
  request.set_instance_id(instance->instance_id());
  auto answer = rpc::CallOn(config->Outpost(instance->outpost_id()),
                            &op::BackupService::Stub::Create, request);
  // The workflow and run identifiers come straight from the outpost's answer; an empty run
  // identifier leaves "--run_id" out of the hint.
  PrintTctlCommand(ctx.out, answer.workflow_id(), answer.run_id());
}

}  // namespace

std::unique_ptr<cli::Command> NewCreateCommand() {
  auto command = std::make_unique<cli::Command>("create", "Create a backup of an instance");
  command
      ->SetExample(
          "  # Interactive instance picker\n"
          "  orvo backup create --outpost <outpost-id>\n\n"
          "  # Specify instance directly\n"
          "  orvo backup create --outpost <outpost-id> --instance-id <instance-id>")
      .SetArgs(cli::ArbitraryArgs())
      .SetRun(Create);
  // Read by this exact name in Create, so the two strings must stay equal.
  command->Flags().String("instance-id", "", "", "Instance ID");
  return command;
}

}  // namespace orvo::command::backupcmd
