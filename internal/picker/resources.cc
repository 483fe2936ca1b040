/*
 * Implements one pair of resource pickers per kind as thin wrappers over Resolve. The plain form
 * takes the identifier directly, and the Flag form first reads it from a text flag of the command.
 * An empty identifier, whether passed in or read from a missing flag, makes Resolve open the
 * interactive picker instead of doing a lookup. Backups are the only kind here that pass a scope,
 * the instance identifier, on to the search.
 */
#include "internal/picker/resources.h"

#include "internal/picker/kinds.h"
#include "internal/picker/resource.h"

namespace orvo::picker {

// Returns empty both when the flag does not exist and when it exists but is not a string flag. In
// either case the caller gets the picker rather than an error.
std::string TextFlagValue(const cli::Command& command, const std::string& flag) {
  const cli::Flag* found = command.LookupFlag(flag);
  if (found == nullptr || found->kind() != cli::FlagKind::kString) return "";
  return found->String();
}

// An empty id opens the picker; any other id makes a single lookup call whose not-found message
// names the kind.
std::shared_ptr<search::instance::Instance> Instance(Config& config, const std::string& id) {
  return Resolve<InstanceKind>(config, id);
}
std::shared_ptr<search::instance::Instance> InstanceFlag(Config& config,
                                                         const cli::Context& context,
                                                         const std::string& flag) {
  // Only context.command is read. An explicitly empty flag value also leads to the picker, exactly
  // like an absent flag.
  return Instance(config, TextFlagValue(context.command, flag));
}

std::shared_ptr<search::version::Version> Version(Config& config, const std::string& id) {
  return Resolve<VersionKind>(config, id);
}
std::shared_ptr<search::version::Version> VersionFlag(Config& config, const cli::Context& context,
                                                      const std::string& flag) {
  // Same pattern as for instances; Resolve's scope stays at its empty default.
  return Version(config, TextFlagValue(context.command, flag));
}

std::shared_ptr<search::rollout::Rollout> Rollout(Config& config, const std::string& id) {
  return Resolve<RolloutKind>(config, id);
}
std::shared_ptr<search::rollout::Rollout> RolloutFlag(Config& config, const cli::Context& context,
                                                      const std::string& flag) {
  return Rollout(config, TextFlagValue(context.command, flag));
}

std::shared_ptr<search::snapshot::Snapshot> Snapshot(Config& config, const std::string& id) {
  return Resolve<SnapshotKind>(config, id);
}
std::shared_ptr<search::snapshot::Snapshot> SnapshotFlag(Config& config,
                                                         const cli::Context& context,
                                                         const std::string& flag) {
  return Snapshot(config, TextFlagValue(context.command, flag));
}

// instance_id becomes Resolve's scope. An empty one still adds the instance term to every search,
// with an empty value, as the request tests show.
std::shared_ptr<search::backup::Backup> Backup(Config& config, const std::string& id,
                                               const std::string& instance_id) {
  return Resolve<BackupKind>(config, id, instance_id);
}
std::shared_ptr<search::backup::Backup> BackupFlag(Config& config, const cli::Context& context,
                                                   const std::string& flag,
                                                   const std::string& instance_id) {
  // The instance comes in as an argument rather than from the context, so the caller decides where
  // it is taken from.
  return Backup(config, TextFlagValue(context.command, flag), instance_id);
}

std::shared_ptr<search::database::Database> Database(Config& config, const std::string& id) {
  return Resolve<DatabaseKind>(config, id);
}
std::shared_ptr<search::database::Database> DatabaseFlag(Config& config,
                                                         const cli::Context& context,
                                                         const std::string& flag) {
  return Database(config, TextFlagValue(context.command, flag));
}

std::shared_ptr<search::cache::Cache> Cache(Config& config, const std::string& id) {
  return Resolve<CacheKind>(config, id);
}
std::shared_ptr<search::cache::Cache> CacheFlag(Config& config, const cli::Context& context,
                                                const std::string& flag) {
  return Cache(config, TextFlagValue(context.command, flag));
}

// As with the other kinds besides backups, no scope is passed, so only the identifier decides
// between lookup and picker.
std::shared_ptr<search::opensearch::Opensearch> Opensearch(Config& config, const std::string& id) {
  return Resolve<OpensearchKind>(config, id);
}
std::shared_ptr<search::opensearch::Opensearch> OpensearchFlag(Config& config,
                                                               const cli::Context& context,
                                                               const std::string& flag) {
  return Opensearch(config, TextFlagValue(context.command, flag));
}

}  // namespace orvo::picker
