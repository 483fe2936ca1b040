/*
 * Builds the `set-tags` subcommand. The run picks a cluster and reads its record from the outpost.
 * It then offers the family's tag options in a multi-select, preselected by kit::PreselectedTags
 * from the context and the record's tags. Finally, it sends the chosen tags in one SetTags call
 * and prints them comma-separated.
 */
#include <grpcpp/client_context.h>

#include "internal/command/cluster/commands.h"
#include "internal/command/cluster/kinds.h"
#include "internal/command/kit/prompt_flags.h"
#include "internal/output/output.h"
#include "internal/rpc/call.h"
#include "internal/ui/prompts.h"

namespace orvo::command::clustercmd {
namespace {

template <class Kind>
void SetTags(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto picked = Kind::Pick(*config, ctx);
  auto stub = OutpostStub<Kind>(*config, picked->outpost_id());
  auto answer = GetCluster<Kind>(*stub, picked->id());
  const auto& cluster = Kind::Cluster(answer);

  std::vector<std::string> tags = ui::MultiSelect(std::string(Kind::kTagsTitle), Kind::TagOptions(),
                                                  kit::PreselectedTags(ctx, cluster.tags()));

  typename Kind::SetTagsRequest request;
  // Cache and opensearch address the picked identifier. Database addresses the identifier in the
  // outpost's answer.
  request.set_id(Kind::kTagsOnPickedId ? picked->id() : cluster.id());
  for (const std::string& tag : tags) request.add_tags(tag);
  ::grpc::ClientContext context;
  rpc::Call(*stub, &Kind::Service::Stub::SetTags, context, request);
  std::string joined;
  // The separator goes only between tags, so {a, b} gives "a, b". An empty choice leaves the
  // message ending right after "set to: ".
  for (const std::string& tag : tags) joined += (joined.empty() ? "" : ", ") + tag;
  output::SuccessBox(ctx.out, "Tags for " + picked->id() + " set to: " + joined);
}

}  // namespace

template <class Kind>
std::unique_ptr<cli::Command> NewSetTagsCommand() {
  auto command =
      std::make_unique<cli::Command>("set-tags", "Set " + std::string(Kind::kNoun) + " tags");
  AddIdFlag<Kind>(*command);
  command->Flags().StringList("tags", "", {}, "Tags");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(SetTags<Kind>);
  return command;
}

template std::unique_ptr<cli::Command> NewSetTagsCommand<DatabaseCluster>();
template std::unique_ptr<cli::Command> NewSetTagsCommand<CacheCluster>();
template std::unique_ptr<cli::Command> NewSetTagsCommand<OpensearchCluster>();

}  // namespace orvo::command::clustercmd
