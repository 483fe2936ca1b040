#include "internal/config/config.h"

#include <iostream>
#include <optional>

#include "internal/auth/channel.h"
#include "internal/auth/client_credentials.h"
#include "internal/auth/endpoint.h"
#include "internal/auth/oauth.h"
#include "internal/encoding/url.h"
#include "internal/error.h"
#include "internal/log/log.h"
#include "internal/registry.h"

namespace orvo {
namespace {

using Channel = std::shared_ptr<::grpc::Channel>;

constexpr const char* kConnectionKeyPrefix = "grpc.conn.";
constexpr const char* kControlplaneKey = "grpc.conn.controlplane";
constexpr const char* kOutpostKeyPrefix = "grpc.conn.outpost.";

// The connection under `key`, if a connection is what the registry holds there.
Channel CachedChannel(const Registry& registry, const std::string& key) {
  std::optional<std::any> value = registry.Get(key);
  const Channel* channel = value ? std::any_cast<Channel>(&*value) : nullptr;
  return channel ? *channel : nullptr;
}

// Sets an empty `token-url` to the browser sign-in domain's token endpoint. Returns whether it
// did.
bool DefaultTokenUrl(Registry& registry) {
  if (!registry.GetString("token-url").empty()) return false;
  registry.Set("token-url", registry.Setting("signin-origin") + "/oauth2/token");
  return true;
}

}  // namespace

Config::Config(Registry& registry) : registry_(registry) {}
Config::Config() : Config(Registry::Global()) {}

GlobalOptions Config::Options() const { return ReadGlobalOptions(registry_); }

std::string Config::Setting(const std::string& key) const { return registry_.Setting(key); }

void Config::Inject(std::map<std::string, std::any>& values) {
  // The context does not own the Config; its creator keeps it alive for the process.
  values[kConfigKey] = std::shared_ptr<Config>(this, [](Config*) {});
}

bool Config::UsesClientCredentials() const {
  return !registry_.GetString("client-id").empty() && !registry_.GetString("client-secret").empty();
}

std::shared_ptr<auth::Auth> Config::GetAuthClient() {
  std::lock_guard lock(auth_mutex_);
  if (auth_client_) return auth_client_;
  if (UsesClientCredentials()) {
    std::string client_id = registry_.GetString("client-id");
    log::Debug("using client credentials", {{"client_id", client_id}});
    auth_client_ = auth::NewClientCredentials(registry_.GetString("env"), client_id,
                                              registry_.GetString("client-secret"),
                                              registry_.GetString("token-url"));
    return auth_client_;
  }
  log::Debug("using OAuth authentication");
  // The browser sign-in talks to the user on standard output, whichever command asked.
  auth_client_ = Step("new oauth", [] { return auth::OAuth::New(std::cout); });
  return auth_client_;
}

// Steps shared by both kinds of connection once the endpoint is chosen.
std::shared_ptr<::grpc::Channel> Config::DialWithSignIn(const auth::Endpoint& endpoint,
                                                        bool keepalive) {
  // An unverified connection never reads the system's roots; the built-in one, which trusts
  // nothing there, keeps gRPC from loading them (see DialOptions).
  std::string roots = registry_.Setting("root-ca");
  if (endpoint.verify_certificate) {
    roots = Step("system cert pool", [&] { return auth::TrustedRoots(roots); });
  }
  auto sign_in = Step("get auth client", [&] { return GetAuthClient(); });
  auto tokens = Step("token source", [&] { return sign_in->TokenSource(); });
  return Step("grpc new client", [&] {
    return auth::Dial({.target = endpoint.target,
                       .addresses = endpoint.addresses,
                       .verify_certificate = endpoint.verify_certificate,
                       .roots_pem = roots,
                       .keepalive = keepalive,
                       .tokens = tokens});
  });
}

std::shared_ptr<::grpc::Channel> Config::Controlplane() {
  std::lock_guard lock(connections_mutex_);
  if (Channel channel = CachedChannel(registry_, kControlplaneKey)) return channel;
  if (registry_.Get(kControlplaneKey)) throw Error("invalid grpc client");

  const GlobalOptions options = Options();
  const std::string& env = options.env;
  auth::Endpoint endpoint =
      auth::ChooseEndpoint(auth::BuiltinHosts(), env, options.endpoint, std::nullopt);
  bool set_token_url = DefaultTokenUrl(registry_);
  log::Debug("connecting to controlplane",
             {{"endpoint", endpoint.target},
              {"token_url", set_token_url ? encoding::RedactUrl(registry_.GetString("token-url"))
                                          : std::string()},
              {"env", env}});
  Channel channel = DialWithSignIn(endpoint, /*keepalive=*/true);
  registry_.Set(kControlplaneKey, channel);
  return channel;
}

std::shared_ptr<::grpc::Channel> Config::Outpost(const std::string& outpost_id) {
  std::lock_guard lock(connections_mutex_);
  const std::string key = kOutpostKeyPrefix + outpost_id;
  // Any other value under the key is replaced by a new connection.
  if (Channel channel = CachedChannel(registry_, key)) return channel;

  const GlobalOptions options = Options();
  const std::string& env = options.env;
  auth::Endpoint endpoint =
      auth::ChooseEndpoint(auth::BuiltinHosts(), env, options.endpoint, outpost_id);
  DefaultTokenUrl(registry_);
  log::Debug("connecting to outpost",
             {{"endpoint", endpoint.target},
              {"token_url", encoding::RedactUrl(registry_.GetString("token-url"))},
              {"outpost_id", outpost_id},
              {"env", env}});
  Channel channel = DialWithSignIn(endpoint, /*keepalive=*/false);
  registry_.Set(key, channel);
  return channel;
}

void Config::CloseConnections() {
  std::lock_guard lock(connections_mutex_);
  registry_.UnsetPrefix(kConnectionKeyPrefix);
}

std::shared_ptr<Config> ConfigFrom(const std::map<std::string, std::any>& values) {
  if (auto it = values.find(kConfigKey); it != values.end()) {
    if (auto* config = std::any_cast<std::shared_ptr<Config>>(&it->second)) return *config;
  }
  return std::make_shared<Config>();
}

}  // namespace orvo
