// Where a connection goes: the endpoint table by environment, or the user's `endpoint`, and
// whether the server's certificate is verified.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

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
  bool verify_certificate;  // false only for env "local" on a host that is loopback only
  // Unverified for a host name: the loopback addresses it was checked to resolve to, which the
  // connection dials instead of resolving the name again. Empty: the target is dialled.
  std::vector<std::string> addresses = {};
};

// The addresses a host name resolves to, as numeric text; none when it does not resolve.
using Resolver = std::function<std::vector<std::string>(const std::string& host)>;
// The system's resolver.
std::vector<std::string> ResolveHost(const std::string& host);

// The control plane's endpoint (`outpost_id` absent) or that outpost's. A non-empty `endpoint`
// replaces the table for every connection. With env "local" the certificate goes unverified
// only when the target's host is loopback by LoopbackAddresses, by `resolve`; the addresses
// checked are the ones to dial. Throws orvo::Error: "no endpoint
// for environment: %s", or, when the identifier would become part of a host name and is no DNS
// label, "invalid outpost id %q: not a DNS label".
Endpoint ChooseEndpoint(const ControlplaneHosts& hosts, const std::string& env,
                        const std::string& endpoint, const std::optional<std::string>& outpost_id,
                        const Resolver& resolve = ResolveHost);

// 1 to 63 letters, digits and hyphens, neither first nor last a hyphen.
bool IsDnsLabel(const std::string& text);

// The host of "host", "host:port" or "[v6]:port", without brackets.
std::string EndpointHost(const std::string& endpoint);
// The port of "host:port" or "[v6]:port"; "443", the client's default, when none is given.
std::string EndpointPort(const std::string& endpoint);

// "localhost", an address of 127.0.0.0/8 or ::1.
bool IsLoopbackHost(const std::string& host);

// Whether `host` is loopback: it IsLoopbackHost (then with no addresses: none were looked up), or
// it is a name that `resolve` gives at least one address for and loopback addresses only (then
// with those addresses). Nothing for any other host.
std::optional<std::vector<std::string>> LoopbackAddresses(const std::string& host,
                                                          const Resolver& resolve);

}  // namespace orvo::auth
