/*
 * Builds `backup restore`: it resolves an instance and a backup, refuses a backup of another
 * instance, asks for confirmation (twice when their version identifiers differ), then asks the
 * instance's outpost to restore. Without --wait it prints the observe hint; with it, it polls that
 * same outpost until the workflow ends, throwing for any end but completion.
 */
#include <grpcpp/client_context.h>

#include <thread>

#include "internal/command/backup/commands.h"
#include "internal/command/backup/tctl_hint.h"
#include "internal/command/backup/workflow_wait.h"
#include "internal/config/config.h"
#include "internal/error.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call.h"
#include "internal/rpc/call_on.h"
#include "internal/ui/prompts.h"
#include "sdk/api/controlplane/v202310/infrastructure.grpc.pb.h"
#include "sdk/api/outpost/v202307/backup.grpc.pb.h"
#include "sdk/api/search/backup/backup.pb.h"
#include "sdk/api/search/instance/instance.pb.h"

namespace orvo::command::backupcmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;
namespace op = ::corvana::stellarch::v202307;

void ConfirmOrAbort(const std::string& question) {
  // The default answer is no, so anything but an explicit yes throws before any request is sent.
  if (!ui::Confirm(question, false)) throw Error("aborted by user");
}

// A backup named by its identifier is found whatever instance it belongs to, while the restore
// request carries only that identifier: without this check another instance's data could
// replace the chosen instance's.
void CheckBelongsTo(const picker::search::backup::Backup& backup,
                    const picker::search::instance::Instance& instance) {
  // An exact comparison: a backup with an empty instance identifier passes only for an instance
  // whose identifier is empty too, and the message shows "(none)" for it.
  if (backup.instance_id() == instance.instance_id()) return;
  throw Error("backup " + backup.id() + " belongs to instance " +
              (backup.instance_id().empty() ? "(none)" : backup.instance_id()) +
              ", not to the chosen instance " + instance.instance_id());
}

// Asks the outpost that started the restore, which answers for the workflows it runs. Ctrl+C
// ends the tool at once and leaves the restore running: nothing here could stop it.
void WaitForRestore(const std::shared_ptr<::grpc::Channel>& outpost,
                    const op::BackupServiceRestoreResponse& started) {
  // The stub and the request are built once and reused for every poll of the wait.
  auto stub = cp::InfrastructureService::NewStub(outpost);
  cp::InfrastructureServiceGetTemporalWorkflowExecutionStatusRequest request;
  request.set_workflow_id(started.workflow_id());
  request.set_workflow_run_id(started.run_id());
  WaitForWorkflow(
      {.state =
           [&] {
             ::grpc::ClientContext context;
             return rpc::Call(*stub,
                              &cp::InfrastructureService::Stub::GetTemporalWorkflowExecutionStatus,
                              context, request)
                 .status();
           },
       .sleep = [](std::chrono::seconds pause) { std::this_thread::sleep_for(pause); }});
}

void Restore(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  const bool wait = ctx.GetBool("wait");
  auto instance = picker::InstanceFlag(*config, ctx, "instance-id");
  auto backup = picker::BackupFlag(*config, ctx, "backup-id", instance->instance_id());
  CheckBelongsTo(*backup, *instance);
  ConfirmOrAbort("Do you want to proceed with restoring the backup?");
  // Asked only after the first confirmation, and only when the version identifiers differ.
  if (backup->version_id() != instance->version_id()) {
    ConfirmOrAbort("VersionID mismatch between instance and backup. Do you want to continue?");
  }

  // Kept so that the restore and the wait use the same outpost channel.
  std::shared_ptr<::grpc::Channel> outpost = config->Outpost(instance->outpost_id());
  op::BackupServiceRestoreRequest request;
  request.set_id(backup->id());
  auto answer = rpc::CallOn(outpost, &op::BackupService::Stub::Restore, request);
  if (!wait) {
    PrintTctlCommand(ctx.out, answer.workflow_id(), answer.run_id());
    return;
  }
  WaitForRestore(outpost, answer);
}

}  // namespace

std::unique_ptr<cli::Command> NewRestoreCommand() {
  auto command = std::make_unique<cli::Command>("restore", "Restores a backup of an instance");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Restore);
  command->Flags().String("instance-id", "", "", "Instance ID");
  command->Flags().String("backup-id", "", "", "ID of the backup to restore");
  // Defaults to false, so the observe hint is printed unless --wait is given.
  command->Flags().Bool("wait", "", false, "Wait for the restore to complete");
  return command;
}

}  // namespace orvo::command::backupcmd
