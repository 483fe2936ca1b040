/*
 * Resolves one outpost record from the control plane. With an empty id it lists the outposts and
 * has a select function choose among their ids, then fetches the chosen id with Get. OutpostOn
 * takes the channel and select function as arguments, and Outpost supplies the config's
 * control-plane channel and the ui::Select prompt.
 */
#include "internal/picker/resources.h"
#include "internal/rpc/call.h"
#include "sdk/api/controlplane/v202310/outpost.grpc.pb.h"
#include "internal/ui/prompts.h"

namespace orvo::picker {

std::shared_ptr<cp::Outpost> OutpostOn(const std::shared_ptr<::grpc::Channel>& channel,
                                       const std::string& id, const SelectFunc& select) {
  auto stub = cp::OutpostService::NewStub(channel);
  std::string chosen = id;
  if (chosen.empty()) {
    // Only the first page counts: the choice is among what one List answers.
    ::grpc::ClientContext context;
    auto listed =
        rpc::Call(*stub, &cp::OutpostService::Stub::List, context, cp::OutpostServiceListRequest(),
                  &cp::OutpostServiceListResponse::outposts_size);
    std::vector<std::string> ids;
    for (const cp::Outpost& outpost : listed.outposts()) ids.push_back(outpost.id());
    // The select function returns the chosen id, which the Get below uses.
    chosen = select("Select an outpost...", ids);
  }
  cp::OutpostServiceGetRequest request;
  request.set_id(chosen);
  ::grpc::ClientContext context;
  // The Get call uses its own ClientContext, since a gRPC context serves only one call.
  auto answer = rpc::Call(*stub, &cp::OutpostService::Stub::Get, context, request);
  // A reply without an outpost gives nullptr rather than an empty record.
  if (!answer.has_outpost()) return nullptr;
  return std::make_shared<cp::Outpost>(answer.outpost());
}

std::shared_ptr<cp::Outpost> Outpost(Config& config, const std::string& id) {
  // Each call builds a select function that passes an empty third argument to ui::Select.
  return OutpostOn(config.Controlplane(), id,
                   [](const std::string& title, const std::vector<std::string>& options) {
                     return ui::Select(title, options, "");
                   });
}

}  // namespace orvo::picker
