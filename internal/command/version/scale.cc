/*
 * Implements `version scale`. Scale picks a version, from its flag or the picker, and asks for an
 * outpost through the picker. FindMetadata then reads that version's metadata on the outpost from
 * the control plane, and CurrentCountsOf turns it into the current web and worker counts.
 * AskMissing takes each count from its flag if one was given, or else from a single terminal form.
 * The send loop then puts only the changed counts into a Scale request sent to the outpost.
 * CountAnswer holds each count's flag, title, error step and request setter, so web and worker go
 * through the same code.
 */
#include <memory>
#include <optional>
#include <vector>

#include "internal/command/version/commands.h"
#include "internal/command/version/scale_counts.h"
#include "internal/config/config.h"
#include "internal/error.h"
#include "internal/output/output.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call_on.h"
#include "internal/ui/term/form.h"
#include "internal/ui/term/input_field.h"
#include "sdk/api/controlplane/v202310/outpost.pb.h"
#include "sdk/api/controlplane/v202310/version_metadata.grpc.pb.h"
#include "sdk/api/outpost/v202307/version.grpc.pb.h"

namespace orvo::command::versioncmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;
namespace op = ::corvana::stellarch::v202307;

// The metadata of the version on the outpost; the first record counts.
sv::Metadata FindMetadata(const std::shared_ptr<::grpc::Channel>& controlplane,
                          const std::string& version_id, const std::string& outpost_id) {
  cp::VersionMetadataServiceSearchRequest request;
  sv::MetadataSearchRequest& search = *request.mutable_search_request();
  // Up to 50 records are requested, but only the first is used.
  search.set_size(50);
  // Two term clauses are added, version ID and then outpost ID. The test checks the sent search in
  // this order.
  for (auto [value, field] : {std::pair{&version_id, sv::METADATA_FIELD_VERSION_ID},
                              std::pair{&outpost_id, sv::METADATA_FIELD_OUTPOST_ID}}) {
    sv::MetadataTermQuery& term = *search.add_term_query();
    term.set_value(*value);
    term.set_field(field);
  }
  auto answer = rpc::CallOn(controlplane, &cp::VersionMetadataService::Stub::Search, request,
                            &cp::VersionMetadataServiceSearchResponse::metadata_size);
  // This throws before the info box is printed, so the user sees only the error and is not asked
  // anything.
  if (answer.metadata().empty()) {
    throw Error("no metadata found for version " + version_id + " on outpost " + outpost_id);
  }
  return answer.metadata(0);
}

// One count's answer: the flag's value when it was given, else what the user types in the form.
struct CountAnswer {
  const char* flag;
  const char* title;
  const char* invalid;  // the step of a parse failure
  // This is the request setter for this count, called through (request.*set) only when the count
  // changed.
  void (op::VersionServiceScaleRequest::*set)(int64_t);
  // This is the current count as decimal text. It is empty when no service name matched. It is
  // passed to the input field, where the tests see it as the "> 2" placeholder.
  std::string current;
  std::shared_ptr<ui::term::InputField> field = nullptr;
  // The answer stays empty when the field is submitted blank. ChangedCount treats an empty answer
  // as no change.
  std::string answer = "";
};

// Asks, in one form, for the counts that no flag gives; throws "aborted by user" when the form
// fails or is left.
void AskMissing(cli::Context& ctx, std::vector<CountAnswer*> counts) {
  std::vector<std::shared_ptr<ui::term::Field>> fields;
  for (CountAnswer* count : counts) {
    if (ctx.Changed(count->flag)) {
      // A flag value becomes decimal text and is compared with the current text. So `--worker 1`
      // against a current "1" sends nothing.
      count->answer = std::to_string(ctx.GetInt64(count->flag));
      continue;
    }
    count->field =
        std::make_shared<ui::term::InputField>(count->title, "Desired count", "", count->current);
    fields.push_back(count->field);
  }
  // When flags give every count, no form is shown.
  if (fields.empty()) return;
  try {
    ui::term::Form({ui::term::Group{"Scaling Version", "", fields}}).Run();
  } catch (const std::exception&) {
    // Any exception from the form, including leaving it with Ctrl-C in the tests, ends the command
    // here, before any request is built.
    throw Error("aborted by user");
  }
  for (CountAnswer* count : counts) {
    // Only counts that got a field are read back, so answers taken from flags are kept.
    if (count->field) count->answer = count->field->value();
  }
}

void Scale(cli::Context& ctx) {
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto version = picker::VersionFlag(*config, ctx, "id");
  // The outpost is always chosen, whatever the outpost setting says.
  auto outpost = picker::Outpost(*config, "");
  // If the picker returns no outpost, an empty outpost ID is used for both the metadata search and
  // the outpost channel.
  std::string outpost_id = outpost ? outpost->id() : "";
  CurrentCounts current =
      CurrentCountsOf(FindMetadata(config->Controlplane(), version->id(), outpost_id));

  output::InfoBox(ctx.out, "Scaling version " + version->id() + " on outpost " + outpost_id);
  CountAnswer web{"web", "Web", "invalid web desired count",
                  &op::VersionServiceScaleRequest::set_web_desired_count, current.web};
  CountAnswer worker{"worker", "Worker", "invalid worker desired count",
                     &op::VersionServiceScaleRequest::set_worker_desired_count, current.worker};
  AskMissing(ctx, {&web, &worker});

  op::VersionServiceScaleRequest request;
  request.set_id(version->id());
  // In this order: a bad web answer ends the command before the worker answer is read.
  for (const CountAnswer* count : {&web, &worker}) {
    if (auto changed =
            Step(count->invalid, [&] { return ChangedCount(count->answer, count->current); })) {
      (request.*count->set)(*changed);
    }
  }
  // A count is present only if ChangedCount returned a value, so 0 counts as a change when it
  // differs from the current text. For example, an empty current and `--web 0` sends web 0.
  if (!request.has_web_desired_count() && !request.has_worker_desired_count()) {
    output::Warning(ctx.out, "No changes made, aborting");
    return;
  }
  // The scale request goes to the chosen outpost's channel, not to the control plane.
  rpc::CallOn(config->Outpost(outpost_id), &op::VersionService::Stub::Scale, request);
  output::SuccessBox(ctx.out, "Version scaled successfully");
}

}  // namespace

std::unique_ptr<cli::Command> NewScaleCommand() {
  auto command = std::make_unique<cli::Command>("scale", "Scale version");
  cli::FlagSet& flags = command->Flags();
  flags.String("id", "", "", "ID of the version to scale");
  // These defaults are never used as counts, because AskMissing reads a flag only when ctx.Changed
  // reports it was given.
  flags.Int64("web", "", 0, "Number of web containers");
  flags.Int64("worker", "", 0, "Number of worker containers");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(Scale);
  return command;
}

}  // namespace orvo::command::versioncmd
