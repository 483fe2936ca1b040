#include "internal/command/instance/commands.h"
#include "internal/config/config.h"
#include "internal/output/output.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call_on.h"
#include "internal/ui/prompts.h"
#include "sdk/api/controlplane/v202310/instance.grpc.pb.h"

namespace orvo::command::instancecmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

// Deletes an instance through the control plane. The instance is resolved by flag, and five
// boolean flags are copied into the delete request. Confirmation is asked only when metadata
// removal is requested without --force. A declined or unanswerable confirmation prints a yellow
// abort line and returns without calling the service.
void Delete(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  // Resolved before the confirmation, so even an aborted run first looks the instance up.
  auto instance = picker::InstanceFlag(*config, ctx, "instance-id");
  cp::InstanceServiceDeleteRequest request;
  request.set_instance_id(instance->instance_id());
  request.set_immediately(ctx.GetBool("immediately"));
  request.set_skip_final_backup(ctx.GetBool("skip-final-backup"));
  request.set_remove_metadata(ctx.GetBool("remove-metadata"));
  request.set_skip_qbd_notification(ctx.GetBool("skip-qbd-notification"));
  // The flag is named s3-delete-sync, while the field is s3_delete_objects_sync.
  request.set_s3_delete_objects_sync(ctx.GetBool("s3-delete-sync"));
  // The metadata holds the shop's history, so dropping it takes a yes (off a terminal: no).
  if (request.remove_metadata() && !ctx.GetBool("force") &&
      !ui::Confirm("Removing metadata from DynamoDB is not recommended to not loose the history "
                   "of a shop. Do you want to proceed?",
                   false)) {
    // Returning here rather than throwing ends the command without an error and without a request.
    output::ColoredLine(ctx.out, output::kYellow, "Aborting deletion due to user confirmation.");
    return;
  }
  // Sent to the control plane, unlike connect-domain, which calls the instance's outpost.
  rpc::CallOn(config->Controlplane(), &cp::InstanceService::Stub::Delete, request);
  output::ColoredLine(ctx.out, output::kGreen, "Deletion successful.");
}

}  // namespace

// Every boolean defaults to false, so a bare delete sends only the instance id. --force changes
// nothing unless --remove-metadata is set.
std::unique_ptr<cli::Command> NewDeleteCommand() {
  auto command = std::make_unique<cli::Command>("delete", "Delete an instance");
  cli::FlagSet& flags = command->Flags();
  flags.String("instance-id", "", "", "Instance ID to delete");
  flags.Bool("immediately", "", false, "Mark instance as deleted and perform cleanup");
  flags.Bool("skip-final-backup", "", false, "Skip a final backup before deleting");
  flags.Bool("skip-qbd-notification", "", false,
             "Do not notify the QBD account platform of the deletion");
  flags.Bool("remove-metadata", "", false, "Also remove metadata from dynamodb (not recommended)");
  flags.Bool("force", "", false, "Force deletion without confirmation prompt");
  flags.Bool("s3-delete-sync", "", false, "Delete S3 objects synchronously");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Delete);
  return command;
}

}  // namespace orvo::command::instancecmd
