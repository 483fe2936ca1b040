/*
 * Holds the out-of-line parts of the cluster family traits: each family's refresh message, the
 * maintenance test on a record's timestamp, and two helpers that build an outpost stub and fetch
 * one cluster record. Commands call OutpostStub first and pass its stub to GetCluster. Both
 * helpers are templates defined only here and instantiated for the three families by the macro at
 * the end.
 */
#include "internal/command/cluster/kinds.h"

#include <google/protobuf/util/time_util.h>
#include <grpcpp/client_context.h>

#include "internal/config/config.h"
#include "internal/output/output.h"
#include "internal/rpc/call.h"

namespace orvo::command::clustercmd {

void DatabaseCluster::PrintRefreshed(std::ostream& out) {
  output::ColoredLine(out, output::kGreen, "Database refresh successful");
}

void CacheCluster::PrintRefreshed(std::ostream& out) {
  output::SuccessBox(out, "Cache refresh initiated");
}

void OpensearchCluster::PrintRefreshed(std::ostream& out) {
  output::ColoredLine(out, output::kGreen, "Opensearch refresh successful");
}

bool InMaintenance(const google::protobuf::Timestamp& time) {
  using google::protobuf::util::TimeUtil;
  // Protobuf's smallest timestamp is 0001-01-01T00:00:00Z. A record carrying exactly that instant
  // counts as not in maintenance, and so does a time outside the valid range.
  bool zero_instant = time.seconds() == TimeUtil::kTimestampMinSeconds && time.nanos() == 0;
  return output::InTimestampRange(time) && !zero_instant;
}

template <class Kind>
std::unique_ptr<typename Kind::Service::Stub> OutpostStub(Config& config,
                                                          const std::string& outpost_id) {
  return Kind::Service::NewStub(config.Outpost(outpost_id));
}

template <class Kind>
typename Kind::GetResponse GetCluster(typename Kind::Service::Stub& stub, const std::string& id) {
  typename Kind::GetRequest request;
  request.set_id(id);
  ::grpc::ClientContext context;
  // Each call gets its own ClientContext because a gRPC context serves a single call. rpc::Call's
  // result is returned as the record.
  return rpc::Call(stub, &Kind::Service::Stub::Get, context, request);
}

// Each use of the macro expands to explicit instantiations of both helpers for one family.
#define ORVO_CLUSTER_KIND(Kind)                                                                 \
  template std::unique_ptr<Kind::Service::Stub> OutpostStub<Kind>(Config&, const std::string&); \
  template Kind::GetResponse GetCluster<Kind>(Kind::Service::Stub&, const std::string&);
ORVO_CLUSTER_KIND(DatabaseCluster)
ORVO_CLUSTER_KIND(CacheCluster)
ORVO_CLUSTER_KIND(OpensearchCluster)
#undef ORVO_CLUSTER_KIND

}  // namespace orvo::command::clustercmd
