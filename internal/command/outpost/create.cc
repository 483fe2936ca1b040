/*
 * Builds outpost create: each field of the create request comes from its flag or, on a terminal, a
 * prompt, in the order id, type, region, account, endpoint host; the request then goes to the
 * control plane and a success box follows.
 */
#include "internal/command/kit/prompt_flags.h"
#include "internal/command/outpost/commands.h"
#include "internal/config/config.h"
#include "internal/error.h"
#include "internal/output/output.h"
#include "internal/rpc/call_on.h"
#include "internal/ui/prompts.h"
#include "sdk/api/controlplane/v202310/outpost.grpc.pb.h"

namespace orvo::command::outpostcmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

// Exactly these texts, letter case included.
cp::OutpostType ParseType(const std::string& text) {
  // "Shared" or any other text throws here, before the region is asked, so the control plane is
  // never called.
  if (text == "shared") return cp::OUTPOST_TYPE_SHARED;
  if (text == "dedicated") return cp::OUTPOST_TYPE_DEDICATED;
  throw Error("invalid outpost type");
}

void Create(cli::Context& ctx) {
  ui::FlagLookup flags = kit::PromptFlags(ctx);
  cp::OutpostServiceCreateRequest request;
  request.set_id(ui::InputFlag(flags, "id", "Outpost ID", ""));
  request.set_outpost_type(
      ParseType(ui::SelectOneFlag(flags, "type", {"shared", "dedicated"}, "Outpost Type")));
  request.set_aws_region(ui::InputFlag(flags, "region", "AWS Region", ""));
  request.set_aws_account_id(ui::InputFlag(flags, "account-id", "AWS Account ID", ""));
  request.set_endpoint_host(ui::InputFlag(flags, "endpoint-host", "Endpoint Host", ""));

  rpc::CallOn(ConfigFrom(ctx.values)->Controlplane(), &cp::OutpostService::Stub::Create, request);
  output::SuccessBox(ctx.out, "Outpost successfully created");
}

}  // namespace

std::unique_ptr<cli::Command> NewCreateCommand() {
  auto command = std::make_unique<cli::Command>("create", "Create an outpost");
  // Extra positional arguments are accepted; the tests pass one and the command still succeeds.
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Create);
  command->Flags().String("id", "", "", "ID of the outpost");
  command->Flags().String("type", "", "", "Type of the outpost (shared/dedicated)");
  command->Flags().String("region", "", "", "AWS region of the outpost");
  command->Flags().String("account-id", "", "", "AWS account id of the outpost");
  command->Flags().String("endpoint-host", "", "", "Endpoint host of the outpost");
  return command;
}

}  // namespace orvo::command::outpostcmd
