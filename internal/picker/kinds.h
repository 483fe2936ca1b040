// What sets each resource kind's picker apart: its control-plane service, its identifier
// field, the clauses of its searches, its texts and the entries made of its records.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "internal/picker/clauses.h"
#include "internal/picker/item.h"
#include "sdk/api/controlplane/v202310/backup.grpc.pb.h"
#include "sdk/api/controlplane/v202310/cache.grpc.pb.h"
#include "sdk/api/controlplane/v202310/database.grpc.pb.h"
#include "sdk/api/controlplane/v202310/instance.grpc.pb.h"
#include "sdk/api/controlplane/v202310/opensearch.grpc.pb.h"
#include "sdk/api/controlplane/v202310/rollout.grpc.pb.h"
#include "sdk/api/controlplane/v202310/snapshot.grpc.pb.h"
#include "sdk/api/controlplane/v202310/version.grpc.pb.h"

namespace orvo::picker {

namespace cp = ::corvana::stellarch::controlplane::v202310;
namespace search = ::corvana::stellarch::search;

// The texts of an entry; the record itself is added by the caller.
struct EntryText {
  std::string value;
  std::string title;
  std::string description;
};

// Typed instance search texts of this many bytes are taken as instance identifiers.
inline constexpr size_t kInstanceIdLength = 22;

// Instance is the only kind with no MatchOn base. It declares its own AddTextClauses, so its text
// clauses are built here rather than through MatchOn.
struct InstanceKind : NoFixedClauses {
  using Record = search::instance::Instance;
  using Service = cp::InstanceService;
  using Request = cp::InstanceServiceSearchRequest;
  using Response = cp::InstanceServiceSearchResponse;
  // kName is the kind's short name and kPrompt is the prompt text for this kind's picker. Every
  // kind sets both as compile-time constants.
  static constexpr std::string_view kName = "instance";
  static constexpr std::string_view kPrompt = "Select an instance...";
  // kIdField names the search field that holds the record's identifier. Its type is taken with
  // auto from the generated enum value.
  static constexpr auto kIdField = search::instance::INSTANCE_FIELD_ID;
  // This returns a reference into `response`, so the records stay valid only as long as the
  // response object lives.
  static const auto& Records(const Response& response) { return response.instances(); }
  // Receives the whole typed search text and adds the kind's text clauses to the request.
  static void AddTextClauses(search::instance::InstanceSearchRequest& request,
                             const std::string& text);
  // Fills the texts of one list entry from one instance record.
  static EntryText Entry(const Record& record);
};

// Takes both the NoFixedClauses and MatchOn bases, so it declares neither AddFixedClauses nor
// AddTextClauses itself.
struct VersionKind : NoFixedClauses, MatchOn<search::version::VERSION_FIELD_ID> {
  using Record = search::version::Version;
  using Service = cp::VersionService;
  using Request = cp::VersionServiceSearchRequest;
  using Response = cp::VersionServiceSearchResponse;
  static constexpr std::string_view kName = "version";
  static constexpr std::string_view kPrompt = "Select a version...";
  static constexpr auto kIdField = search::version::VERSION_FIELD_ID;
  // The response's repeated versions field, returned by reference.
  static const auto& Records(const Response& response) { return response.versions(); }
  static EntryText Entry(const Record& record);
};

// Without a NoFixedClauses base, this kind declares AddFixedClauses itself, which is handed a
// scope string for each search.
struct RolloutKind : MatchOn<search::rollout::ROLLOUT_FIELD_ID> {
  using Record = search::rollout::Rollout;
  using Service = cp::RolloutService;
  using Request = cp::RolloutServiceSearchRequest;
  using Response = cp::RolloutServiceSearchResponse;
  static constexpr std::string_view kName = "rollout";
  static constexpr std::string_view kPrompt = "Select a rollout...";
  static constexpr auto kIdField = search::rollout::ROLLOUT_FIELD_ID;
  static const auto& Records(const Response& response) { return response.rollouts(); }
  // Receives the scope string and adds this kind's fixed clauses to the rollout request.
  static void AddFixedClauses(search::rollout::RolloutSearchRequest& request,
                              const std::string& scope);
  static EntryText Entry(const Record& record);
};

// Same shape as the rollout kind: a scope goes to AddFixedClauses, and typed text is matched on
// the snapshot identifier field.
struct SnapshotKind : MatchOn<search::snapshot::SNAPSHOT_FIELD_ID> {
  using Record = search::snapshot::Snapshot;
  using Service = cp::SnapshotService;
  using Request = cp::SnapshotServiceSearchRequest;
  using Response = cp::SnapshotServiceSearchResponse;
  static constexpr std::string_view kName = "snapshot";
  static constexpr std::string_view kPrompt = "Select a snapshot...";
  static constexpr auto kIdField = search::snapshot::SNAPSHOT_FIELD_ID;
  static const auto& Records(const Response& response) { return response.snapshots(); }
  static void AddFixedClauses(search::snapshot::SnapshotSearchRequest& request,
                              const std::string& scope);
  static EntryText Entry(const Record& record);
};

// Searches are scoped to one instance: the scope is its identifier.
struct BackupKind : MatchOn<search::backup::BACKUP_FIELD_ID> {
  using Record = search::backup::Backup;
  using Service = cp::BackupService;
  using Request = cp::BackupServiceSearchRequest;
  using Response = cp::BackupServiceSearchResponse;
  static constexpr std::string_view kName = "backup";
  static constexpr std::string_view kPrompt = "Select a backup...";
  static constexpr auto kIdField = search::backup::BACKUP_FIELD_ID;
  static const auto& Records(const Response& response) { return response.backups(); }
  // The other scoped kinds call this argument `scope`; here it carries the instance identifier.
  static void AddFixedClauses(search::backup::BackupSearchRequest& request,
                              const std::string& instance_id);
  static EntryText Entry(const Record& record);
};

// The database, cache and opensearch kinds share one shape: no fixed clauses, and text matched on
// their own identifier field.
struct DatabaseKind : NoFixedClauses, MatchOn<search::database::DATABASE_FIELD_ID> {
  using Record = search::database::Database;
  using Service = cp::DatabaseService;
  using Request = cp::DatabaseServiceSearchRequest;
  using Response = cp::DatabaseServiceSearchResponse;
  static constexpr std::string_view kName = "database";
  // The prompts for database, cache and opensearch speak of clusters rather than records.
  static constexpr std::string_view kPrompt = "Select a database cluster...";
  static constexpr auto kIdField = search::database::DATABASE_FIELD_ID;
  static const auto& Records(const Response& response) { return response.databases(); }
  static EntryText Entry(const Record& record);
};

struct CacheKind : NoFixedClauses, MatchOn<search::cache::CACHE_FIELD_ID> {
  using Record = search::cache::Cache;
  using Service = cp::CacheService;
  using Request = cp::CacheServiceSearchRequest;
  using Response = cp::CacheServiceSearchResponse;
  static constexpr std::string_view kName = "cache";
  static constexpr std::string_view kPrompt = "Select a cache cluster...";
  static constexpr auto kIdField = search::cache::CACHE_FIELD_ID;
  static const auto& Records(const Response& response) { return response.caches(); }
  static EntryText Entry(const Record& record);
};

struct OpensearchKind : NoFixedClauses, MatchOn<search::opensearch::OPENSEARCH_FIELD_ID> {
  using Record = search::opensearch::Opensearch;
  using Service = cp::OpensearchService;
  using Request = cp::OpensearchServiceSearchRequest;
  using Response = cp::OpensearchServiceSearchResponse;
  static constexpr std::string_view kName = "opensearch";
  static constexpr std::string_view kPrompt = "Select a opensearch cluster...";
  static constexpr auto kIdField = search::opensearch::OPENSEARCH_FIELD_ID;
  // The response field is named opensearch_domains, not after the kind's name.
  static const auto& Records(const Response& response) { return response.opensearch_domains(); }
  static EntryText Entry(const Record& record);
};

}  // namespace orvo::picker
