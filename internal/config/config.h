// The per-process command context object: the sign-in and the source of every connection.
// Handlers find it in their command's context under the key "config". A zero Config is ready for
// use. Connections are cached in its registry under "grpc.conn.controlplane" and
// "grpc.conn.outpost.<id>", so every Config on one registry shares them until CloseConnections.
// One Config serves every task a handler starts: its methods are safe to call concurrently.
#pragma once

#include <grpcpp/channel.h>

#include <any>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "internal/auth/auth.h"
#include "internal/auth/endpoint.h"
#include "internal/config/global_options.h"

namespace orvo {

inline constexpr const char* kConfigKey = "config";

class Registry;

class Config {
 public:
  // A Config over `registry`, which must outlive it; by default the process-wide one.
  explicit Config(Registry& registry);
  Config();

  // The root's persistent options as they stand now.
  GlobalOptions Options() const;

  // A built-in setting ("release-bucket", "shop-domain-suffixes", ...) as it stands now: its
  // override from the registry, else the compiled-in value. Handlers read settings here.
  std::string Setting(const std::string& key) const;

  // Puts this Config into a command context's values under "config".
  void Inject(std::map<std::string, std::any>& values);

  // The sign-in, chosen on first use and kept: client credentials when both `client-id` and
  // `client-secret` are set, else the browser sign-in. Throws orvo::Error ("new oauth: %w").
  std::shared_ptr<auth::Auth> GetAuthClient();
  // Whether GetAuthClient gives the client credentials, which keep nothing on disk.
  bool UsesClientCredentials() const;

  // The control plane's connection, created on first use (which may run the browser sign-in).
  // Safe to call from several threads; the first call dials once. Throws orvo::Error:
  // "invalid grpc client", "no endpoint for environment: %s",
  // "system cert pool: %w", "get auth client: %w", "token source: %w", "grpc new client: %w".
  std::shared_ptr<::grpc::Channel> Controlplane();

  // The outpost's connection, created on first use. Safe to call from several threads: lookup,
  // dialling and storing happen under one mutex for all outposts. Throws as Controlplane, and
  // refuses an identifier that is no DNS label where it would become part of a host name.
  std::shared_ptr<::grpc::Channel> Outpost(const std::string& outpost_id);

  // Drops every cached connection of the registry, so each closes now unless a caller still holds
  // it; the next request dials anew. The root calls it once the command ran, before the
  // process's statics go.
  void CloseConnections();

 private:
  std::shared_ptr<::grpc::Channel> DialWithSignIn(const auth::Endpoint& endpoint, bool keepalive);

  Registry& registry_;
  // Connections first, then the sign-in: Outpost and Controlplane hold the one while dialling
  // calls GetAuthClient, which takes the other.
  std::mutex connections_mutex_;
  std::mutex auth_mutex_;
  std::shared_ptr<auth::Auth> auth_client_;
};

// The Config of a command context, or a fresh one when the context holds none.
std::shared_ptr<Config> ConfigFrom(const std::map<std::string, std::any>& values);

}  // namespace orvo
