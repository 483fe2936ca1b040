/*
 * Defines `rollout update-tags`: the rollout is resolved from its flag and fetched with Get, and
 * the user picks tags in a multi-select. The selection is preselected from --tags, or without it
 * from the rollout's current tags. The choice is sent in one UpdateTags call.
 */
#include "internal/command/kit/prompt_flags.h"
#include "internal/command/rollout/commands.h"
#include "internal/config/config.h"
#include "internal/error.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call_on.h"
#include "internal/ui/prompts.h"
#include "sdk/api/controlplane/v202310/rollout.grpc.pb.h"

namespace orvo::command::rolloutcmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

// The only options in the multi-select, in display order; a tag outside this list is not shown or
// sent.
const std::vector<std::string> kRolloutTags = {"DATABASE_MIGRATION", "THEME_COMPILATION",
                                               "SKIP_SYSTEM_CHECK", "ZERO_DOWNTIME"};

void UpdateTags(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto channel = config->Controlplane();
  auto rollout = picker::RolloutFlag(*config, ctx, "rollout-id");
  cp::RolloutServiceGetRequest get;
  get.set_id(rollout->id());
  auto current = rpc::CallOn(channel, &cp::RolloutService::Stub::Get, get);
  // An update without an identifier would reach no rollout, or the wrong one.
  if (!current.has_rollout()) throw Error("rollout with ID " + rollout->id() + " not found");

  // The prompt needs a terminal, so without one the command fails after Get and before UpdateTags;
  // leaving the form also ends it with no update.
  std::vector<std::string> tags =
      ui::MultiSelect("Select tags for this rollout", kRolloutTags,
                      kit::PreselectedTags(ctx, current.rollout().tags()));

  cp::RolloutServiceUpdateTagsRequest request;
  request.set_id(current.rollout().id());
  request.mutable_tags()->Assign(tags.begin(), tags.end());
  // The selection replaces the rollout's tags, and an empty selection sends an empty list.
  rpc::CallOn(channel, &cp::RolloutService::Stub::UpdateTags, request);
}

}  // namespace

std::unique_ptr<cli::Command> NewUpdateTagsCommand() {
  auto command =
      std::make_unique<cli::Command>("update-tags", "Update the tags of a non-started rollout");
  AddRolloutIdFlag(*command);
  command->Flags().StringList("tags", "", {}, "Tags");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(UpdateTags);
  return command;
}

}  // namespace orvo::command::rolloutcmd
