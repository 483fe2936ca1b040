/*
 * Builds the `instance set-tags` command, which replaces an instance's tags through the control
 * plane. The run resolves the instance and always shows a multi-select over a fixed tag list. The
 * tags ticked at the start come from PreselectedTags, which reads the command context (where the
 * --tags flag lives) and the instance's current tags. Whatever stays ticked is sent, so an
 * unticked tag is removed.
 */
#include "internal/command/instance/commands.h"
#include "internal/command/kit/prompt_flags.h"
#include "internal/config/config.h"
#include "internal/error.h"
#include "internal/output/output.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call_on.h"
#include "internal/ui/prompts.h"
#include "sdk/api/controlplane/v202310/instance.grpc.pb.h"

namespace orvo::command::instancecmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

// The only tags the selection offers, in the order shown.
const std::vector<std::string> kTagChoices = {"ci", "developer-sandbox", "no-migrate",
                                              "v2", "delete-protection", "allow-reset"};

// The tags the user keeps ticked; an empty choice must be meant.
std::vector<std::string> ChooseTags(const std::vector<std::string>& preselected) {
  std::vector<std::string> tags = ui::MultiSelect(
      "Select tags to set for the instance (unselect to remove):", kTagChoices, preselected);
  // Confirm defaults to false, so only an explicit yes lets an empty selection through and strips
  // every tag.
  if (tags.empty() &&
      !ui::Confirm("No tags selected. This will remove all tags from the instance. Do you want to "
                   "continue?",
                   false)) {
    throw Error("operation cancelled by user");
  }
  return tags;
}

void SetTags(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto instance = picker::InstanceFlag(*config, ctx, "instance-id");
  const std::vector<std::string> tags = ChooseTags(kit::PreselectedTags(ctx, instance->tags()));

  cp::InstanceServiceSetTagsRequest request;
  request.set_instance_id(instance->instance_id());
  // Tags are sent in the order the selection returned them.
  for (const std::string& tag : tags) request.add_tags(tag);
  rpc::CallOn(config->Controlplane(), &cp::InstanceService::Stub::SetTags, request);
  output::ColoredLine(ctx.out, output::kGreen, "Successfully set tags for instance");
}

}  // namespace

std::unique_ptr<cli::Command> NewSetTagsCommand() {
  auto command = std::make_unique<cli::Command>("set-tags", "Set tags for an instance");
  command->Flags().String("instance-id", "", "", "Instance ID to set tags for");
  command->Flags().StringList("tags", "", {}, "Tags to set for the instance");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(SetTags);
  return command;
}

}  // namespace orvo::command::instancecmd
