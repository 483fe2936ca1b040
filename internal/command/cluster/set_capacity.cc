/*
 * Builds the `set-capacity` subcommand. The run picks a cluster, prompts for a new capacity
 * prefilled with the current one, parses it as a 64-bit integer and sends SetCapacity to the
 * cluster's outpost. The kCapacityFromSearch trait decides where the current capacity comes from.
 * The cache family reads it from the picked search record, while the others read it from the
 * outpost's Get answer, which also supplies the identifier sent.
 */
#include <grpcpp/client_context.h>

#include "internal/command/cluster/commands.h"
#include "internal/command/cluster/kinds.h"
#include "internal/command/kit/prompt_flags.h"
#include "internal/output/output.h"
#include "internal/rpc/call.h"
#include "internal/ui/prompts.h"
#include "internal/utils/integer.h"

namespace orvo::command::clustercmd {
namespace {

// The current value, as decimal text, becomes the prompt's default; for example, a capacity of 4
// offers "4".
std::string AskCapacity(cli::Context& ctx, int64_t current) {
  return ui::InputFlag(kit::PromptFlags(ctx), "capacity", "New capacity", std::to_string(current));
}

template <class Kind>
void SetCapacity(const std::string& id, typename Kind::Service::Stub& stub, int64_t capacity) {
  typename Kind::SetCapacityRequest request;
  request.set_id(id);
  request.set_capacity(capacity);
  ::grpc::ClientContext context;
  rpc::Call(stub, &Kind::Service::Stub::SetCapacity, context, request);
}

template <class Kind>
void SetCapacityCommand(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto picked = Kind::Pick(*config, ctx);
  if constexpr (Kind::kCapacityFromSearch) {
    // The search record knows the capacity, so a bad answer fails before any outpost call.
    std::string text = AskCapacity(ctx, picked->capacity());
    int64_t capacity = utils::ParseInt64(text);
    auto stub = OutpostStub<Kind>(*config, picked->outpost_id());
    SetCapacity<Kind>(picked->id(), *stub, capacity);
    // The message echoes the text as typed, not the parsed number.
    output::SuccessBox(ctx.out, "Capacity set to " + text);
  } else {
    auto stub = OutpostStub<Kind>(*config, picked->outpost_id());
    auto answer = GetCluster<Kind>(*stub, picked->id());
    const auto& cluster = Kind::Cluster(answer);
    std::string text = AskCapacity(ctx, cluster.capacity());
    int64_t capacity = utils::ParseInt64(text);
    // This sends the identifier from the outpost's answer rather than the picked one. The success
    // message still names the picked identifier.
    SetCapacity<Kind>(cluster.id(), *stub, capacity);
    output::SuccessBox(ctx.out, "Capacity for " + picked->id() + " set to " + text);
  }
}

}  // namespace

template <class Kind>
std::unique_ptr<cli::Command> NewSetCapacityCommand() {
  auto command = std::make_unique<cli::Command>("set-capacity",
                                                "Set " + std::string(Kind::kNoun) + " capacity");
  AddIdFlag<Kind>(*command);
  command->Flags().String("capacity", "", "", "Capacity");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(SetCapacityCommand<Kind>);
  return command;
}

template std::unique_ptr<cli::Command> NewSetCapacityCommand<DatabaseCluster>();
template std::unique_ptr<cli::Command> NewSetCapacityCommand<CacheCluster>();
template std::unique_ptr<cli::Command> NewSetCapacityCommand<OpensearchCluster>();

}  // namespace orvo::command::clustercmd
