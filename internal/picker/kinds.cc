/*
 * Holds the per-kind hooks used by the pickers. AddTextClauses and AddFixedClauses shape each
 * kind's search request, and Entry turns a found record into an entry's value, title and
 * description. The database, cache and search cluster kinds share ClusterEntry and differ only in
 * which field marks maintenance.
 */
#include "internal/picker/kinds.h"

#include "internal/picker/entry_text.h"
#include "sdk/api/enum_text.h"

namespace orvo::picker {
namespace {

// Database, cache and search clusters share their entry; only the maintenance field differs.
template <typename Cluster>
EntryText ClusterEntry(const Cluster& record, bool in_maintenance) {
  // The fields are value, title and description in that order. A cluster's title is its id.
  return {
      record.id(), record.id(),
      Describe({record.outpost_id(), ClusterCapacity(record.reserved_capacity(), record.capacity()),
                ClusterStatus(in_maintenance, record.reserved_capacity(), record.capacity()),
                Tags(record.tags())})};
}

}  // namespace

void InstanceKind::AddTextClauses(search::instance::InstanceSearchRequest& request,
                                  const std::string& text) {
  // A text of exactly the ID length is looked up only as an ID, by a case-insensitive exact term,
  // so a name of that same length is not matched by name.
  if (text.size() == kInstanceIdLength) {
    AddTerm(request, search::instance::INSTANCE_FIELD_ID, text, true);
  } else {
    AddMatch(request, search::instance::INSTANCE_FIELD_INSTANCE_NAME, text);
  }
}

EntryText InstanceKind::Entry(const Record& record) {
  return {
      record.instance_id(), record.name(),
      Describe({record.instance_id(), record.outpost_id(), api::EnumText(record.shop_status())})};
}

EntryText VersionKind::Entry(const Record& record) {
  return {record.id(), record.id(), Describe({DateTime(record.created_at()), record.owner()})};
}

void RolloutKind::AddFixedClauses(search::rollout::RolloutSearchRequest& request,
                                  const std::string&) {
  // Rollouts always come newest first, whatever text is typed.
  AddSortDescending(request, search::rollout::ROLLOUT_FIELD_CREATED_AT);
}

EntryText RolloutKind::Entry(const Record& record) {
  return {record.id(), record.source_version() + " -> " + record.target_version(),
          Describe({DateTime(record.created_at()), record.status(), Tags(record.tags())})};
}

void SnapshotKind::AddFixedClauses(search::snapshot::SnapshotSearchRequest& request,
                                   const std::string&) {
  AddSortDescending(request, search::snapshot::SNAPSHOT_FIELD_CREATED_AT);
}

EntryText SnapshotKind::Entry(const Record& record) {
  return {record.id(), record.name(),
          Describe({DateTime(record.created_at()), record.outpost_id(), record.version_id()})};
}

void BackupKind::AddFixedClauses(search::backup::BackupSearchRequest& request,
                                 const std::string& instance_id) {
  // The scope is the instance id. Backups are limited to that instance by an exact, case-sensitive
  // term, then sorted newest first.
  AddTerm(request, search::backup::BACKUP_FIELD_INSTANCE_ID, instance_id, false);
  AddSortDescending(request, search::backup::BACKUP_FIELD_CREATED_AT);
}

EntryText BackupKind::Entry(const Record& record) {
  return {record.id(), DateTime(record.created_at()),
          Describe({Size(record.size()), record.version_id()})};
}

EntryText DatabaseKind::Entry(const Record& record) {
  // Presence of the field is what counts: any set maintenance time, including 0, gives
  // "MAINTENANCE".
  return ClusterEntry(record, record.has_maintenance_at());
}

EntryText CacheKind::Entry(const Record& record) {
  return ClusterEntry(record, record.has_maintenance_at());
}

EntryText OpensearchKind::Entry(const Record& record) {
  return ClusterEntry(record, record.has_maintenance());
}

}  // namespace orvo::picker
