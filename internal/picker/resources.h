// The resource pickers: each resolves the record a command works on, by its identifier when
// one is given (a lookup, no prompt) or else through the full-screen picker, on the control plane
// of `config`, which the handler resolved. Each throws the error of the control-plane connection
// unchanged, the lookup call's error unchanged, "<kind> with ID <id> not found" when the lookup
// finds nothing, and the picker's errors, AbortedByUser ("aborted by User") among them.
//
// The ...Flag forms read the identifier from the command's text flag `flag` (its default when
// it was not given; empty when the command has no such text flag); they read nothing else of
// `context`.
//
// The records are only declared here: a command includes the generated header of the records it
// reads, not the search and service code of every kind (which would double its compile time).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "internal/cli/command.h"
#include "internal/config/config.h"

namespace corvana::stellarch {
namespace search {
namespace backup {
class Backup;
}
namespace cache {
class Cache;
}
namespace database {
class Database;
}
namespace instance {
class Instance;
}
namespace opensearch {
class Opensearch;
}
namespace rollout {
class Rollout;
}
namespace snapshot {
class Snapshot;
}
namespace version {
class Version;
}
}  // namespace search
namespace controlplane::v202310 {
class Outpost;
}
}  // namespace corvana::stellarch

namespace orvo::picker {

namespace cp = ::corvana::stellarch::controlplane::v202310;
namespace search = ::corvana::stellarch::search;

std::shared_ptr<search::instance::Instance> Instance(Config& config, const std::string& id);
std::shared_ptr<search::instance::Instance> InstanceFlag(Config& config,
                                                         const cli::Context& context,
                                                         const std::string& flag);

std::shared_ptr<search::version::Version> Version(Config& config, const std::string& id);
std::shared_ptr<search::version::Version> VersionFlag(Config& config, const cli::Context& context,
                                                      const std::string& flag);

std::shared_ptr<search::rollout::Rollout> Rollout(Config& config, const std::string& id);
std::shared_ptr<search::rollout::Rollout> RolloutFlag(Config& config, const cli::Context& context,
                                                      const std::string& flag);

std::shared_ptr<search::snapshot::Snapshot> Snapshot(Config& config, const std::string& id);
std::shared_ptr<search::snapshot::Snapshot> SnapshotFlag(Config& config,
                                                         const cli::Context& context,
                                                         const std::string& flag);

// The picker lists the backups of `instance_id`; a lookup finds a backup of any instance.
std::shared_ptr<search::backup::Backup> Backup(Config& config, const std::string& id,
                                               const std::string& instance_id);
std::shared_ptr<search::backup::Backup> BackupFlag(Config& config, const cli::Context& context,
                                                   const std::string& flag,
                                                   const std::string& instance_id);

std::shared_ptr<search::database::Database> Database(Config& config, const std::string& id);
std::shared_ptr<search::database::Database> DatabaseFlag(Config& config,
                                                         const cli::Context& context,
                                                         const std::string& flag);

std::shared_ptr<search::cache::Cache> Cache(Config& config, const std::string& id);
std::shared_ptr<search::cache::Cache> CacheFlag(Config& config, const cli::Context& context,
                                                const std::string& flag);

std::shared_ptr<search::opensearch::Opensearch> Opensearch(Config& config, const std::string& id);
std::shared_ptr<search::opensearch::Opensearch> OpensearchFlag(Config& config,
                                                               const cli::Context& context,
                                                               const std::string& flag);

// The value of the command's text flag, or its default; empty when it has no such flag.
std::string TextFlagValue(const cli::Command& command, const std::string& flag);

// Chooses one of the options; throws when the user leaves or the prompt cannot run.
using SelectFunc =
    std::function<std::string(const std::string& title, const std::vector<std::string>& options)>;

// The control plane's outpost record of `id`; with an empty `id` the user first chooses one of
// the outposts of the first page of the list ("Select an outpost..."). Absent when the answer
// carries none. Throws the errors of the connection, List, the choice and Get unchanged.
std::shared_ptr<cp::Outpost> Outpost(Config& config, const std::string& id);
std::shared_ptr<cp::Outpost> OutpostOn(const std::shared_ptr<::grpc::Channel>& channel,
                                       const std::string& id, const SelectFunc& select);

}  // namespace orvo::picker
