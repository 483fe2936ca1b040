/*
 * Prepares an instance's database for a local shell. It picks the instance, asks the control plane
 * for its outpost, fetches the database credentials from that outpost and chooses the local port.
 * It then starts a tunnel task from that port to the database and waits until a connection through
 * the tunnel works. Each remote step runs inside Step, whose label prefixes that step's errors.
 */
#include "internal/command/localshell/instance_database.h"

#include "internal/command/localshell/local_port.h"
#include "internal/config/config.h"
#include "internal/docker/readiness.h"
#include "internal/error.h"
#include "internal/picker/resources.h"
#include "internal/rpc/call_on.h"
#include "internal/tunnel/tunnel.h"
#include "sdk/api/controlplane/v202310/instance.grpc.pb.h"
#include "sdk/api/outpost/v202307/instance.grpc.pb.h"

namespace orvo::command::localshell {

namespace cp = ::corvana::stellarch::controlplane::v202310;
namespace op = ::corvana::stellarch::v202307;

InstanceDatabase OpenInstanceDatabase(cli::Context& ctx) {
  // The flag is read here so the tunnel thread captures a plain bool instead of the context.
  const bool read_only = ctx.GetBool("readonly");
  std::shared_ptr<Config> config = ConfigFrom(ctx.values);
  auto instance = picker::InstanceFlag(*config, ctx, "instance-id");
  std::shared_ptr<::grpc::Channel> controlplane = config->Controlplane();

  cp::InstanceServiceGetRequest get;
  get.set_instance_id(instance->instance_id());
  auto found = Step("get instance", [&] {
    return rpc::CallOn(controlplane, &cp::InstanceService::Stub::Get, get);
  });
  // Copied out of the response because the tunnel thread captures it by value and outlives this
  // function.
  const std::string outpost_id = found.instance().outpost_id();
  auto outpost = Step("outpost connection", [&] { return config->Outpost(outpost_id); });

  op::InstanceServiceGetDatabaseCredentialsRequest ask;
  ask.set_instance_id(instance->instance_id());
  InstanceDatabase database{
      .credentials = Step("get database credentials",
                          [&] {
                            return rpc::CallOn(
                                outpost, &op::InstanceService::Stub::GetDatabaseCredentials, ask);
                          }),
      .tunnel_port = LocalPort(ctx, "3306"),
      .tunnel = nullptr};

  // The worker captures only values and the shared config, but it holds ctx.out by reference, so
  // that stream must outlive the returned tunnel.
  database.tunnel = std::make_unique<TunnelTask>(
      ctx.out, [config, &out = ctx.out, database_id = database.credentials.database_id(),
                outpost_id, read_only, port = database.tunnel_port](std::stop_token stop) {
        tunnel::DatabaseTunnel(stop, *config, out,
                               {.database_id = database_id,
                                .outpost_id = outpost_id,
                                .read_only = read_only,
                                .local_port = port});
      });
  Step("wait until database is available", [&] {
    // The tunnel's ended signal is passed in so the wait can stop early when the tunnel thread
    // finishes on its own.
    docker::WaitForDatabase(database.tunnel->ended(),
                            {.username = database.credentials.database_username(),
                             .password = database.credentials.database_password(),
                             .database = database.credentials.database_name(),
                             .host = "127.0.0.1",
                             .port = database.tunnel_port});
  });
  // If the wait ended because the tunnel ended, this throws "tunnel failed" instead of returning a
  // dead tunnel.
  database.tunnel->ThrowIfEnded();
  return database;
}

}  // namespace orvo::command::localshell
