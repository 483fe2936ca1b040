/*
 * Builds the four tunnel commands on one path. Each first fetches the outpost from the control
 * plane; the resource commands then look the resource up on the outpost's own API to get its
 * endpoint. RunSession then assumes the outpost role, picks a local port, starts the SSM session
 * and runs it. Every stage is wrapped in Step with its own label. The resource kind fixes the
 * remote port (6379, 3306 or 443), while Tunnel skips the lookup and uses the host and port given.
 */
#include "internal/tunnel/tunnel.h"

#include <grpcpp/client_context.h>

#include "internal/aws/ssm.h"
#include "internal/config/config.h"
#include "internal/error.h"
#include "internal/identity/cloud_identity.h"
#include "internal/rpc/call.h"
#include "internal/tunnel/session/session.h"
#include "internal/tunnel/start_session.h"
#include "internal/utils/port.h"
#include "sdk/api/controlplane/v202310/outpost.grpc.pb.h"
#include "sdk/api/outpost/v202307/cache.grpc.pb.h"
#include "sdk/api/outpost/v202307/database.grpc.pb.h"
#include "sdk/api/outpost/v202307/opensearch.grpc.pb.h"

namespace orvo::tunnel {
namespace {

namespace cp = ::corvana::stellarch::controlplane::v202310;
namespace op = ::corvana::stellarch::v202307;

// The remote end and local port of one session; an empty local_port makes RunSession pick a free
// port.
struct Remote {
  std::string host;
  std::string port;
  std::string local_port;
};

cp::Outpost GetOutpost(Config& config, const std::string& outpost_id) {
  // The channel is obtained in its own step, so a connection failure is labelled separately from
  // the Get call.
  auto channel = Step("controlplane connection", [&] { return config.Controlplane(); });
  return Step("get outpost", [&] {
    auto stub = cp::OutpostService::NewStub(channel);
    cp::OutpostServiceGetRequest request;
    request.set_id(outpost_id);
    ::grpc::ClientContext context;
    // Only the outpost message of the response is kept.
    return rpc::Call(*stub, &cp::OutpostService::Stub::Get, context, request).outpost();
  });
}

// The endpoint a read-only tunnel would use must exist: a session to an empty host only fails
// later, on the bastion, with no hint why.
std::string ChooseEndpoint(const std::string& kind, const std::string& id, bool read_only,
                           const std::string& primary, const std::string& reader) {
  // When the tunnel is not read-only, the primary endpoint is returned as it is, even if it is
  // empty.
  if (!read_only) return primary;
  if (reader.empty()) throw Error(kind + " \"" + id + "\" has no reader endpoint");
  return reader;
}

// Steps 7 and on: the role in the outpost's account, the session and its run.
void RunSession(std::stop_token stop, const cp::Outpost& outpost, std::ostream& out,
                const Remote& remote) {
  // The role is taken for the outpost's account and region, starting from the process's own
  // identity and writing to out.
  auto role = Step("assume outpost role", [&] {
    return identity::ProcessIdentity().AssumeOutpostSecopsRole(stop, outpost.aws_account_id(),
                                                               outpost.aws_region(), out);
  });
  // The SSM client is made from the assumed role, so the parameter read and the session both
  // happen in the outpost's account.
  aws::Ssm ssm(*role);
  // A free port is fetched only when none was given, and only after the role has been assumed.
  std::string local_port = remote.local_port.empty()
                               ? Step("get free port", [] { return utils::GetFreePort(); })
                               : remote.local_port;
  SessionDescription description = Step("initiate session", [&] {
    return InitiateSession(ssm, remote.host, remote.port, local_port);
  });
  session::RunOptions options;
  options.description = description;
  options.local_port = local_port;
  options.out = &out;
  // resume and terminate capture ssm and description by reference, so they stay valid only while
  // this frame lives, which covers the call to session::Run.
  options.resume = [&] { return ssm.ResumeSession(description.session_id); };
  options.terminate = [&] { ssm.TerminateSession(description.session_id); };
  Step("execute session", [&] { session::Run(stop, options); });
}

// Service is named by the caller, while Request, Response and Stub are deduced from the method
// pointer. LookUp opens the outpost channel, sends a request with only its id set, and returns the
// whole response for the caller to take its field.
template <typename Service, typename Request, typename Response, typename Stub>
Response LookUp(Config& config, const std::string& outpost_id, const std::string& step,
                const std::string& id,
                ::grpc::Status (Stub::*method)(::grpc::ClientContext*, const Request&, Response*)) {
  auto channel = Step("outpost connection", [&] { return config.Outpost(outpost_id); });
  return Step(step, [&] {
    auto stub = Service::NewStub(channel);
    Request request;
    request.set_id(id);
    ::grpc::ClientContext context;
    return rpc::Call(*stub, method, context, request);
  });
}

}  // namespace

void CacheTunnel(std::stop_token stop, Config& config, std::ostream& out,
                 const CacheTunnelParams& p) {
  cp::Outpost outpost = GetOutpost(config, p.outpost_id);
  op::Cache cache = LookUp<op::CacheService>(config, p.outpost_id, "get cache", p.cache_id,
                                             &op::CacheService::Stub::Get)
                        .cache();
  std::string host = ChooseEndpoint("cache", p.cache_id, p.read_only, cache.primary_endpoint(),
                                    cache.reader_endpoint());
  // Caches are reached on remote port 6379 of the chosen endpoint.
  RunSession(stop, outpost, out, Remote{host, "6379", p.local_port});
}

void DatabaseTunnel(std::stop_token stop, Config& config, std::ostream& out,
                    const DatabaseTunnelParams& p) {
  cp::Outpost outpost = GetOutpost(config, p.outpost_id);
  op::Database database =
      LookUp<op::DatabaseService>(config, p.outpost_id, "get database", p.database_id,
                                  &op::DatabaseService::Stub::Get)
          .database();
  std::string host = ChooseEndpoint("database", p.database_id, p.read_only,
                                    database.primary_endpoint(), database.reader_endpoint());
  // Databases are reached on remote port 3306 of the chosen endpoint.
  RunSession(stop, outpost, out, Remote{host, "3306", p.local_port});
}

void OpensearchTunnel(std::stop_token stop, Config& config, std::ostream& out,
                      const std::string& cluster_id, const std::string& outpost_id,
                      bool random_port) {
  cp::Outpost outpost = GetOutpost(config, outpost_id);
  // Search clusters have only one endpoint, so read_only and ChooseEndpoint do not apply here.
  op::Opensearch cluster =
      LookUp<op::OpensearchService>(config, outpost_id, "get opensearch", cluster_id,
                                    &op::OpensearchService::Stub::Get)
          .opensearch();
  // An empty local port makes RunSession take a free one, after the role as the steps go.
  RunSession(stop, outpost, out, Remote{cluster.endpoint(), "443", random_port ? "" : "443"});
}

void Tunnel(std::stop_token stop, Config& config, std::ostream& out, const TunnelParams& p) {
  cp::Outpost outpost = GetOutpost(config, p.outpost_id);
  // Tunnel skips any resource lookup: the host and port given are passed on unchecked.
  RunSession(stop, outpost, out, Remote{p.remote_host, p.remote_port, p.local_port});
}

}  // namespace orvo::tunnel
