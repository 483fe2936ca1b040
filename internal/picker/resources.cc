#include "internal/picker/resources.h"

namespace orvo::picker {

std::string TextFlagValue(const cli::Command& command, const std::string& flag) {
  const cli::Flag* found = command.LookupFlag(flag);
  if (found == nullptr || found->kind() != cli::FlagKind::kString) return "";
  return found->String();
}

std::shared_ptr<search::instance::Instance> Instance(const Values& values, const std::string& id) {
  return Resolve<InstanceKind>(values, id);
}
std::shared_ptr<search::instance::Instance> InstanceFlag(cli::Context& context,
                                                         const std::string& flag) {
  return Instance(context.values, TextFlagValue(context.command, flag));
}

std::shared_ptr<search::version::Version> Version(const Values& values, const std::string& id) {
  return Resolve<VersionKind>(values, id);
}
std::shared_ptr<search::version::Version> VersionFlag(cli::Context& context,
                                                      const std::string& flag) {
  return Version(context.values, TextFlagValue(context.command, flag));
}

std::shared_ptr<search::rollout::Rollout> Rollout(const Values& values, const std::string& id) {
  return Resolve<RolloutKind>(values, id);
}
std::shared_ptr<search::rollout::Rollout> RolloutFlag(cli::Context& context,
                                                      const std::string& flag) {
  return Rollout(context.values, TextFlagValue(context.command, flag));
}

std::shared_ptr<search::snapshot::Snapshot> Snapshot(const Values& values, const std::string& id) {
  return Resolve<SnapshotKind>(values, id);
}
std::shared_ptr<search::snapshot::Snapshot> SnapshotFlag(cli::Context& context,
                                                         const std::string& flag) {
  return Snapshot(context.values, TextFlagValue(context.command, flag));
}

std::shared_ptr<search::backup::Backup> Backup(const Values& values, const std::string& id,
                                               const std::string& instance_id) {
  return Resolve<BackupKind>(values, id, instance_id);
}
std::shared_ptr<search::backup::Backup> BackupFlag(cli::Context& context, const std::string& flag,
                                                   const std::string& instance_id) {
  return Backup(context.values, TextFlagValue(context.command, flag), instance_id);
}

std::shared_ptr<search::database::Database> Database(const Values& values, const std::string& id) {
  return Resolve<DatabaseKind>(values, id);
}
std::shared_ptr<search::database::Database> DatabaseFlag(cli::Context& context,
                                                         const std::string& flag) {
  return Database(context.values, TextFlagValue(context.command, flag));
}

std::shared_ptr<search::cache::Cache> Cache(const Values& values, const std::string& id) {
  return Resolve<CacheKind>(values, id);
}
std::shared_ptr<search::cache::Cache> CacheFlag(cli::Context& context, const std::string& flag) {
  return Cache(context.values, TextFlagValue(context.command, flag));
}

std::shared_ptr<search::opensearch::Opensearch> Opensearch(const Values& values,
                                                           const std::string& id) {
  return Resolve<OpensearchKind>(values, id);
}
std::shared_ptr<search::opensearch::Opensearch> OpensearchFlag(cli::Context& context,
                                                               const std::string& flag) {
  return Opensearch(context.values, TextFlagValue(context.command, flag));
}

}  // namespace orvo::picker
