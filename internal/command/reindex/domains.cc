/*
 * Lists the ten reindex domains and builds, for each one, a call that makes a stub on a given
 * channel and sends its service's empty Reindex request. CallOf deduces the stub, request and
 * response types from the method pointer, so each table row names only the service. Domains keeps
 * the table in a function-local static built on first use. FindDomain scans that table by exact
 * name.
 */
#include "internal/command/reindex/domains.h"

#include "internal/rpc/call.h"
#include "sdk/api/controlplane/v202310/instance.grpc.pb.h"
#include "sdk/api/controlplane/v202310/mail.grpc.pb.h"
#include "sdk/api/controlplane/v202310/migration.grpc.pb.h"
#include "sdk/api/controlplane/v202310/rollout.grpc.pb.h"
#include "sdk/api/controlplane/v202310/version.grpc.pb.h"
#include "sdk/api/outpost/v202307/backup.grpc.pb.h"
#include "sdk/api/outpost/v202307/cache.grpc.pb.h"
#include "sdk/api/outpost/v202307/database.grpc.pb.h"
#include "sdk/api/outpost/v202307/opensearch.grpc.pb.h"
#include "sdk/api/outpost/v202307/snapshot.grpc.pb.h"

namespace orvo::command::reindexcmd {
namespace {

namespace cp = corvana::stellarch::controlplane::v202310;
namespace op = corvana::stellarch::v202307;

// The Reindex call of `Service`, whose request has no fields; its answer is not read.
template <typename Service, typename Stub, typename Request, typename Response>
ReindexCall CallOf(::grpc::Status (Stub::*method)(::grpc::ClientContext*, const Request&,
                                                  Response*)) {
  // The lambda captures only the method pointer and makes a fresh stub on each call. The same
  // ReindexCall therefore serves the control plane or any outpost channel.
  return [method](const std::shared_ptr<::grpc::Channel>& channel, ::grpc::ClientContext& context) {
    auto stub = Service::NewStub(channel);
    rpc::Call(*stub, method, context, Request());
  };
}

}  // namespace

const std::vector<Domain>& Domains() {
  // Control-plane rows have per_outpost false and an empty label; outpost rows carry the label
  // that starts their progress lines. This order is the default order of --domain.
  static const std::vector<Domain> domains = {
      {"instance", false, "", CallOf<cp::InstanceService>(&cp::InstanceService::Stub::Reindex)},
      {"version", false, "", CallOf<cp::VersionService>(&cp::VersionService::Stub::Reindex)},
      {"cache", true, "- Cache:", CallOf<op::CacheService>(&op::CacheService::Stub::Reindex)},
      {"database", true,
       "- Database:", CallOf<op::DatabaseService>(&op::DatabaseService::Stub::Reindex)},
      {"backup", true, "- Backup:", CallOf<op::BackupService>(&op::BackupService::Stub::Reindex)},
      {"opensearch", true,
       "- Opensearch:", CallOf<op::OpensearchService>(&op::OpensearchService::Stub::Reindex)},
      {"rollout", false, "", CallOf<cp::RolloutService>(&cp::RolloutService::Stub::Reindex)},
      {"migration", false, "", CallOf<cp::MigrationService>(&cp::MigrationService::Stub::Reindex)},
      {"mail", false, "", CallOf<cp::MailService>(&cp::MailService::Stub::Reindex)},
      {"snapshot", true,
       "- Snapshot:", CallOf<op::SnapshotService>(&op::SnapshotService::Stub::Reindex)},
  };
  return domains;
}

// Returns a pointer into the static table, valid for the rest of the program. There is no case
// folding, so "Mail" finds nothing.
const Domain* FindDomain(std::string_view name) {
  for (const Domain& domain : Domains()) {
    if (domain.name == name) return &domain;
  }
  return nullptr;
}

}  // namespace orvo::command::reindexcmd
