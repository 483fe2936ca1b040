/*
 * Implements `version list`. List reads the count, archived and owner flags and builds a
 * control-plane version search with ListRequest, sorted by creation time with the newest first. It
 * sends that search and prints the answer in one of two ways. With JSON output it writes the whole
 * response. Otherwise it prints a table with one row per version, using JoinTags for the tags
 * column. NewListCommand registers the flags with their defaults (10 versions, archived "no") and
 * attaches List as the run function.
 */
#include "internal/command/version/commands.h"
#include "internal/config/config.h"
#include "internal/log/log.h"
#include "internal/output/output.h"
#include "internal/rpc/call_on.h"
#include "sdk/api/controlplane/v202310/version.grpc.pb.h"

namespace orvo::command::versioncmd {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;
namespace sv = ::corvana::stellarch::search::version;

// The newest `count` versions, filtered by the archived state ("no", "only"; any other text
// filters nothing) and by an exact owner.
cp::VersionServiceSearchRequest ListRequest(int64_t count, const std::string& archived,
                                            const std::string& owner) {
  cp::VersionServiceSearchRequest request;
  sv::VersionSearchRequest& search = *request.mutable_search_request();
  // The count is sent as given. The tests show that a count of 0 leaves size out of the sent
  // search, and that -2 goes out as -2.
  search.set_size(count);
  sv::VersionSort& sort = *search.add_sort();
  sort.set_field(sv::VERSION_FIELD_CREATED_AT);
  sort.set_order(::corvana::stellarch::search::SORT_ORDER_DESC);
  // Both comparisons are exact and case-sensitive, so "No", "ANY" or "yes" add no archived clause
  // and every archived state is listed.
  if (archived == "no") {
    search.add_not_exists()->set_field(sv::VERSION_FIELD_ARCHIVED_AT);
  } else if (archived == "only") {
    search.add_exists()->set_field(sv::VERSION_FIELD_ARCHIVED_AT);
  }
  if (!owner.empty()) {
    sv::VersionTermQuery& term = *search.add_term_query();
    term.set_value(owner);
    term.set_field(sv::VERSION_FIELD_OWNER);
  }
  return request;
}

std::string JoinTags(const sv::Version& version) {
  std::string tags;
  // Tags are joined in their stored order with ", " between them. For example, tags x and y give
  // "x, y", and a version with no tags gives an empty cell.
  for (const std::string& tag : version.tags()) tags += (tags.empty() ? "" : ", ") + tag;
  return tags;
}

void List(cli::Context& ctx) {
  int64_t count = ctx.GetInt64("count");
  std::string archived = ctx.GetString("archived");
  std::string owner = ctx.GetString("owner");
  cp::VersionServiceSearchRequest request = ListRequest(count, archived, owner);
  log::Debug("searching versions", {{"count", count}, {"archived", archived}, {"owner", owner}});

  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  // The response's versions_size is handed to CallOn. The JSON test expects a result_count=2 debug
  // record for a two-version answer.
  auto answer = rpc::CallOn(config->Controlplane(), &cp::VersionService::Stub::Search, request,
                            &cp::VersionServiceSearchResponse::versions_size);
  // JSON output prints the full response, including fields the table never shows, such as
  // totalCount and the variable values, and it skips the table.
  if (config->Options().JsonOutput()) {
    output::WriteProtoJson(ctx.out, answer, output::JsonForm::kMultiline);
    return;
  }
  output::ListTable table({"ID", "Status", "Created", "Owner", "Tags", "Environment"});
  for (const sv::Version& version : answer.versions()) {
    // The status depends only on whether archived_at is present. The environment column shows the
    // number of variables, never their names or values.
    table.AddRow({version.id(), version.has_archived_at() ? "ARCHIVED" : "ACTIVE",
                  output::FormatTime(version.created_at(), output::kTableTime), version.owner(),
                  JoinTags(version), std::to_string(version.env_vars_size()) + " vars"});
  }
  table.Write(ctx.out);
}

}  // namespace

std::unique_ptr<cli::Command> NewListCommand() {
  auto command = std::make_unique<cli::Command>("list", "List and filter versions");
  cli::FlagSet& flags = command->Flags();
  // Because the default is "no", archived versions stay hidden unless the flag is given.
  flags.String("archived", "", "no", "Filter by archived status (options: no, only, any)");
  flags.String("owner", "", "", "Filter by owner");
  flags.Int64("count", "n", 10, "Number of versions to list");
  command->SetArgs(cli::ArbitraryArgs()).SetRun(List);
  return command;
}

}  // namespace orvo::command::versioncmd
