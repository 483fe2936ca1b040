// Where a connection goes: the endpoint table by environment, or the user's `endpoint`, and
// whether the server's certificate is verified.
#pragma once

#include <optional>
#include <string>

namespace orvo::auth {

// The control-plane host of each environment (no port).
struct ControlplaneHosts {
  std::string local;  // first label "<service>-controlplane"; served on port 9999
  std::string staging;
  std::string production;
};
// The built-in settings, with their run-time overrides.
ControlplaneHosts BuiltinHosts();

struct Endpoint {
  std::string target;       // "host" or "host:port", as the gRPC client takes it
  bool verify_certificate;  // false only for env "local" on a loopback or the built-in host
};

// The control plane's endpoint (`outpost_id` absent) or that outpost's. A non-empty `endpoint`
// replaces the table for every connection. Throws orvo::Error: "no endpoint for environment: %s",
// or, when the identifier would become part of a host name and is no DNS label,
// "invalid outpost id %q: not a DNS label".
Endpoint ChooseEndpoint(const ControlplaneHosts& hosts, const std::string& env,
                        const std::string& endpoint, const std::optional<std::string>& outpost_id);

// 1 to 63 letters, digits and hyphens, neither first nor last a hyphen.
bool IsDnsLabel(const std::string& text);

// The host of "host", "host:port" or "[v6]:port", without brackets.
std::string EndpointHost(const std::string& endpoint);

// "localhost", an address of 127.0.0.0/8 or ::1.
bool IsLoopbackHost(const std::string& host);

}  // namespace orvo::auth
