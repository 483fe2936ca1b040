/*
 * Disconnects one custom domain from an instance. The picker resolves the instance from its flag,
 * and a Get to that instance's outpost lists its custom domains, filtered through
 * kit::CustomDomainNames. The domain then comes from the flag, which must match one of the offered
 * names, or else from a prompt over them. An Unassign goes to the same outpost. The Get always
 * comes first, so a rejected flag value or an empty list stops the command before any Unassign is
 * sent.
 */
#include <algorithm>

#include "internal/command/instance/commands.h"
#include "internal/command/kit/shop_domains.h"
#include "internal/config/config.h"
#include "internal/encoding/quote.h"
#include "internal/error.h"
#include "internal/output/output.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call_on.h"
#include "internal/ui/prompts.h"
#include "internal/ui/term/errors.h"
#include "sdk/api/outpost/v202307/instance.grpc.pb.h"
#include "sdk/api/outpost/v202307/instance_domain.grpc.pb.h"
#include "sdk/api/search/instance/instance.pb.h"

namespace orvo::command::instancecmd {
namespace {

namespace op = ::corvana::stellarch::v202307;

// The instance's custom domains in the outpost's order, without the platform's own.
std::vector<std::string> OfferedDomains(const Config& config,
                                        const std::shared_ptr<::grpc::Channel>& outpost,
                                        const std::string& instance_id) {
  op::InstanceServiceGetRequest request;
  request.set_instance_id(instance_id);
  // Only the custom domains of the answer are used; its other fields are ignored.
  auto answer = rpc::CallOn(outpost, &op::InstanceService::Stub::Get, request);
  return kit::CustomDomainNames(config, answer.custom_domains());
}

// The domain the user picks; empty when the prompt is left without a choice.
std::string PickDomain(const std::vector<std::string>& offered) {
  try {
    // Only UserAborted is turned into the empty result; other errors from Select, such as running
    // off a terminal, pass up unchanged.
    return ui::Select("Select domain to disconnect", offered, "");
  } catch (const ui::term::UserAborted&) {
    return "";
  }
}

void DisconnectDomain(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto instance = picker::InstanceFlag(*config, ctx, "instance-id");
  // One channel serves both the Get and the Unassign, and it is chosen by the outpost of the
  // instance's record.
  std::shared_ptr<::grpc::Channel> outpost = config->Outpost(instance->outpost_id());
  const std::vector<std::string> offered =
      OfferedDomains(*config, outpost, instance->instance_id());

  std::string domain = ctx.GetString("domain");
  if (!domain.empty()) {
    // A given domain replaces the prompt, but only one the prompt would offer.
    if (std::find(offered.begin(), offered.end(), domain) == offered.end()) {
      throw Error("domain " + encoding::Quote(domain) +
                  " is not a custom domain connected to this instance");
    }
  } else if (offered.empty()) {
    output::InfoBox(ctx.out, "No custom domains connected to this instance.");
    return;
  } else {
    domain = PickDomain(offered);
    // Throwing here makes the exit status 1, whereas an empty list returns with status 0.
    if (domain.empty()) throw Error("no domain selected");
  }

  op::InstanceDomainServiceUnassignRequest request;
  request.set_instance_id(instance->instance_id());
  request.set_domain(domain);
  rpc::CallOn(outpost, &op::InstanceDomainService::Stub::Unassign, request);
  output::ColoredLine(ctx.out, output::kGreen, "Disconnect successful.");
}

}  // namespace

std::unique_ptr<cli::Command> NewDisconnectDomainCommand() {
  auto command =
      std::make_unique<cli::Command>("disconnect-domain", "Disconnect a domain from an instance");
  command->Flags().String("instance-id", "", "", "Instance ID to disconnect the domain from");
  command->Flags().String("domain", "", "", "Domain name");
  // Positional arguments are not rejected; only the two flags are read.
  command->SetArgs(cli::ArbitraryArgs()).SetRun(DisconnectDomain);
  return command;
}

}  // namespace orvo::command::instancecmd
