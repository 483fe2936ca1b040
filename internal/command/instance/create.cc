/*
 * Creates an instance through the control plane's InstanceService. The answers are gathered in
 * NewInstance from flags or prompts. The name is checked first, so a taken name ends the run
 * before the version search and the other questions. FillCommon copies the shared fields into
 * whichever of the two create requests --without-qbd selects. PrintCreated then writes either a
 * JSON line or a green text line from the answer. kVersionTag is appended to the tags of every
 * request.
 */
#include <algorithm>

#include "internal/ascii.h"
#include "internal/command/instance/commands.h"
#include "internal/command/kit/prompt_flags.h"
#include "internal/config/config.h"
#include "internal/error.h"
#include "internal/log/log.h"
#include "internal/output/output.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call.h"
#include "internal/ui/prompts.h"
#include "sdk/api/controlplane/v202310/instance.grpc.pb.h"
#include "sdk/api/search/version/version.pb.h"

namespace orvo::command::instancecmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;

// The choices SelectOneFlag offers, in prompt order. PlanOf matches these exact lowercase
// spellings.
const std::vector<std::string> kPlans = {"sprig", "bough", "canopy"};
// Offered in upper case. RegionOf lowercases its input, so "us", "US" and "Us" all select
// REGION_US.
const std::vector<std::string> kRegions = {"EU", "US"};
// Every new instance carries it; the platform tells instances of this generation by it.
constexpr const char* kVersionTag = "v2";

// Case-sensitive: any other text is left to the control plane's validation.
cp::PlanType PlanOf(const std::string& text) {
  // For example, "Sprig" falls through to PLAN_TYPE_UNSPECIFIED. The request then carries no
  // planType at all, as the create test's second case expects.
  if (text == "sprig") return cp::PLAN_TYPE_SPRIG;
  if (text == "bough") return cp::PLAN_TYPE_BOUGH;
  if (text == "canopy") return cp::PLAN_TYPE_CANOPY;
  return cp::PLAN_TYPE_UNSPECIFIED;
}

// Case-insensitive, unlike PlanOf. "Mars" or an empty string gives REGION_UNSPECIFIED, and no
// region is sent.
cp::Region RegionOf(std::string_view original) {
  const std::string text = AsciiLower(original);
  if (text == "eu") return cp::REGION_EU;
  if (text == "us") return cp::REGION_US;
  return cp::REGION_UNSPECIFIED;
}

// What the form gathered, in the order it asks.
struct NewInstance {
  std::string name;
  std::string version_id;
  std::string owner;
  std::string plan;
  std::string email;
  std::string region;
  // Starts as the --tags values; Create appends kVersionTag after the form, so "--tags a,b" ends
  // as a, b, v2.
  std::vector<std::string> tags;
  // Empty unless --snapshot-id is given. Empty means the field is not sent.
  std::string snapshot_id;
};

// Uses its own ClientContext on the shared stub. A false answer throws Error, which becomes the
// command's error line, and nothing further is asked or sent.
void CheckNameAvailable(cp::InstanceService::Stub& stub, const std::string& name) {
  cp::InstanceServiceIsNameAvailableRequest request;
  request.set_instance_name(name);
  ::grpc::ClientContext call;
  auto answer = rpc::Call(stub, &cp::InstanceService::Stub::IsNameAvailable, call, request);
  if (!answer.is_available()) throw Error("instance name is already taken");
}

template <typename Request>
void FillCommon(const NewInstance& instance, Request& request) {
  request.set_instance_name(instance.name);
  request.set_version(instance.version_id);
  // Tags are kept in order with duplicates; --tags v2 yields v2, v2.
  for (const std::string& tag : instance.tags) request.add_tags(tag);
  request.set_owner(instance.owner);
  request.set_plan_type(PlanOf(instance.plan));
  request.set_region(RegionOf(instance.region));
  request.set_snapshot_id(instance.snapshot_id);
}

template <typename Answer>
void PrintCreated(cli::Context& ctx, const std::string& name, const Answer& answer) {
  if (ConfigFrom(ctx.values)->Options().JsonOutput()) {
    output::WriteJsonLine(ctx.out, {{"domain", answer.domain()},
                                    {"instance_id", answer.instance_id()},
                                    {"instance_name", answer.instance_name()}});
    return;
  }
  output::ColoredLine(ctx.out, output::kGreen,
                      "Instance creation of " + name + " successfully started!");
}

// Without the account platform, the control plane takes this fixed user record.
void CreateWithoutAccount(cli::Context& ctx, cp::InstanceService::Stub& stub,
                          const NewInstance& instance) {
  cp::InstanceServiceCreateRequest request;
  FillCommon(instance, request);
  cp::User* user = request.mutable_user();
  // The number is deprecated in the schema, yet the control plane still expects it here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  user->set_user_id(123);
#pragma GCC diagnostic pop
  user->set_email(instance.email);
  // Fixed locale. Only the e-mail in the user record comes from the form.
  user->set_locale("de-DE");
  ::grpc::ClientContext call;
  PrintCreated(ctx, instance.name,
               rpc::Call(stub, &cp::InstanceService::Stub::Create, call, request));
}

void CreateWithAccount(cli::Context& ctx, cp::InstanceService::Stub& stub,
                       const NewInstance& instance) {
  // Here the e-mail is a top-level field rather than part of a user record.
  cp::InstanceServiceCreateWithQbdAccountRequest request;
  FillCommon(instance, request);
  request.set_email(instance.email);
  ::grpc::ClientContext call;
  PrintCreated(ctx, instance.name,
               rpc::Call(stub, &cp::InstanceService::Stub::CreateWithQbdAccount, call, request));
}

// The order of steps decides what a missing answer costs. A bare run off a terminal fails at the
// name prompt with nothing sent. A missing plan or e-mail fails after both the name check and the
// version search.
void Create(cli::Context& ctx) {
  NewInstance instance;
  instance.tags = ctx.GetStringList("tags");
  instance.snapshot_id = ctx.GetString("snapshot-id");
  const bool without_qbd = ctx.GetBool("without-qbd");
  // Built once and shared by every prompt below, so each of them takes its flag value when set and
  // asks otherwise.
  const ui::FlagLookup flags = kit::PromptFlags(ctx);

  instance.name = ui::InputFlag(flags, "instance-name", "Instance Name", "");
  log::Debug("creating instance", {{"name", instance.name}});
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  // One stub serves both the name check and the final create call.
  auto stub = cp::InstanceService::NewStub(config->Controlplane());
  // A taken name ends the form before the version search.
  CheckNameAvailable(*stub, instance.name);

  // The test shows this issuing a VersionService/Search. An empty answer fails with "version with
  // ID ... not found".
  instance.version_id = picker::VersionFlag(*config, ctx, "version-id")->id();
  instance.owner = ui::InputFlag(flags, "owner", "Owner", "");
  // --plan-type defaults to "". Off a terminal, an empty plan fails with "flag plan-type is
  // required". --region defaults to EU, which is taken without asking.
  instance.plan = ui::SelectOneFlag(flags, "plan-type", kPlans, "Select plan type");
  instance.email = ui::InputFlag(flags, "email", "Email", "");
  instance.region = ui::SelectOneFlag(flags, "region", kRegions, "Select region");
  // Added after the user's tags, even when "v2" is already among them.
  instance.tags.push_back(kVersionTag);

  // Logs region and plan as typed, before conversion; "--region us" shows region=us, not
  // REGION_US.
  log::Debug("instance create request", {{"version", instance.version_id},
                                         {"region", instance.region},
                                         {"plan_type", instance.plan},
                                         {"without_qbd", without_qbd}});
  if (without_qbd) {
    CreateWithoutAccount(ctx, *stub, instance);
  } else {
    CreateWithAccount(ctx, *stub, instance);
  }
}

}  // namespace

std::unique_ptr<cli::Command> NewCreateCommand() {
  auto command = std::make_unique<cli::Command>(
      "create", "Create an instance on a given version for a given corvana account email");
  command->SetExample(
      "  # Create an instance on a version\n"
      "  orvo instance create --email owner@shop.example --version-id 2f6c1a9e\n"
      "\n"
      "  # Create an instance from a snapshot\n"
      "  orvo instance create --email owner@shop.example --snapshot-id "
      "0b7f3c2e-8d41-4a5e-9c6b-1f2a3b4c5d6e\n"
      "\n"
      "  # Create an instance with tags\n"
      "  orvo instance create --email owner@shop.example --tags team:checkout,stage:test");
  cli::FlagSet& flags = command->Flags();
  flags.String("instance-name", "", "", "Instance name to create");
  // The e-mail has a non-empty default, so off a terminal a run without --email still has a value
  // to send.
  flags.String("email", "", "operator@stellarch.example", "Email of the corvana account");
  flags.String("version-id", "", "", "ID of the version to create the instance on");
  flags.String("region", "", "EU", "Region to create the instance in (EU, US)");
  flags.String("plan-type", "", "", "Plan type to create (sprig, bough, canopy)");
  flags.String("snapshot-id", "", "", "ID of the snapshot to restore from");
  // A string list: the test shows both "--tags a,b" and "--tags x --tags y" accumulating in order.
  flags.StringList("tags", "", {}, "Tags to add to the instance");
  flags.String("owner", "", "", "Owner of the instance");
  flags.Bool("without-qbd", "", false, "Create instance without involving the QBD");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Create);
  return command;
}

}  // namespace orvo::command::instancecmd
