// The per-process command context object: the sign-in and the source of every connection.
// Handlers find it in their command's context under the key "config". A zero Config is ready for
// use. Connections are cached in the process-wide registry under "grpc.conn.controlplane" and
// "grpc.conn.outpost.<id>", so every Config of the process shares them; they are never closed.
#pragma once

#include <grpcpp/channel.h>

#include <any>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "internal/auth/auth.h"

namespace orvo {

inline constexpr const char* kConfigKey = "config";

class Config {
 public:
  // Puts this Config into a command context's values under "config".
  void Inject(std::map<std::string, std::any>& values);
  // The process's standard output.
  std::ostream& Stdout();

  // The sign-in, chosen on first use and kept: client credentials when both `client-id` and
  // `client-secret` are set, else the browser sign-in. Throws orvo::Error ("new oauth: %w").
  std::shared_ptr<auth::Auth> GetAuthClient();

  // The control plane's connection, created on first use (which may run the browser sign-in).
  // Throws orvo::Error: "invalid grpc client", "no endpoint for environment: %s",
  // "system cert pool: %w", "get auth client: %w", "token source: %w", "grpc new client: %w".
  std::shared_ptr<::grpc::Channel> Controlplane();

  // The outpost's connection, created on first use. Safe to call from several threads: lookup,
  // dialling and storing happen under one mutex for all outposts. Throws as Controlplane, and
  // refuses an identifier that is no DNS label where it would become part of a host name.
  std::shared_ptr<::grpc::Channel> Outpost(const std::string& outpost_id);

 private:
  std::shared_ptr<auth::Auth> auth_client_;
  std::mutex outpost_mutex_;
};

// The Config of a command context, or a fresh one when the context holds none.
std::shared_ptr<Config> ConfigFrom(const std::map<std::string, std::any>& values);

}  // namespace orvo
