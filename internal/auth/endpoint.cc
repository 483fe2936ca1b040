#include "internal/auth/endpoint.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "internal/encoding/quote.h"
#include "internal/error.h"
#include "internal/registry.h"

namespace orvo::auth {
namespace {

constexpr const char* kLocalPort = ":9999";
constexpr const char* kControlplaneWord = "controlplane";

// "svc-controlplane.rest" with X: "svc-X.rest".
std::string LocalOutpostHost(const std::string& host, const std::string& id) {
  size_t dot = host.find('.');
  std::string first = host.substr(0, dot);
  std::string word = kControlplaneWord;
  if (first.size() < word.size() || first.compare(first.size() - word.size(), word.size(), word)) {
    throw Error("local control-plane host " + host + " has no \"controlplane\" in its first label");
  }
  return first.substr(0, first.size() - word.size()) + id +
         (dot == std::string::npos ? "" : host.substr(dot));
}

// "a.rest" with X: "a.X.rest".
std::string InsertedLabelHost(const std::string& host, const std::string& id) {
  size_t dot = host.find('.');
  if (dot == std::string::npos) return host + "." + id;
  return host.substr(0, dot) + "." + id + host.substr(dot);
}

std::string TableTarget(const ControlplaneHosts& hosts, const std::string& env,
                        const std::optional<std::string>& outpost_id) {
  if (env != "local" && env != "staging" && env != "production") {
    throw Error("no endpoint for environment: " + env);
  }
  if (outpost_id && !IsDnsLabel(*outpost_id)) {
    throw Error("invalid outpost id " + encoding::Quote(*outpost_id) + ": not a DNS label");
  }
  if (env == "local") {
    return (outpost_id ? LocalOutpostHost(hosts.local, *outpost_id) : hosts.local) + kLocalPort;
  }
  const std::string& host = env == "staging" ? hosts.staging : hosts.production;
  return outpost_id ? InsertedLabelHost(host, *outpost_id) : host;
}

}  // namespace

ControlplaneHosts BuiltinHosts() {
  const Registry& registry = Registry::Global();
  return {registry.Setting("controlplane-host-local"),
          registry.Setting("controlplane-host-staging"),
          registry.Setting("controlplane-host-production")};
}

std::vector<std::string> ResolveHost(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return {};
  std::vector<std::string> addresses;
  for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
    char text[NI_MAXHOST];
    if (getnameinfo(at->ai_addr, at->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) ==
        0) {
      addresses.push_back(text);
    }
  }
  freeaddrinfo(found);
  return addresses;
}

Endpoint ChooseEndpoint(const ControlplaneHosts& hosts, const std::string& env,
                        const std::string& endpoint, const std::optional<std::string>& outpost_id,
                        const Resolver& resolve) {
  std::string target = endpoint.empty() ? TableTarget(hosts, env, outpost_id) : endpoint;
  // Unverified only where no one else can answer for the host, be it the user's or a built-in
  // one: every call carries a real bearer token.
  if (env != "local") return {target, true};
  std::optional<std::vector<std::string>> loopback =
      LoopbackAddresses(EndpointHost(target), resolve);
  if (!loopback) return {target, true};
  return {target, false, std::move(*loopback)};
}

bool IsDnsLabel(const std::string& text) {
  if (text.empty() || text.size() > 63 || text.front() == '-' || text.back() == '-') return false;
  for (unsigned char c : text) {
    if (!std::isalnum(c) && c != '-') return false;
  }
  return true;
}

namespace {

struct HostPort {
  std::string host;
  std::string port;  // empty when the endpoint names none
};

HostPort SplitEndpoint(const std::string& endpoint) {
  if (!endpoint.empty() && endpoint.front() == '[') {
    size_t close = endpoint.find(']');
    if (close == std::string::npos) return {endpoint, ""};
    const bool port = close + 1 < endpoint.size() && endpoint[close + 1] == ':';
    return {endpoint.substr(1, close - 1), port ? endpoint.substr(close + 2) : ""};
  }
  size_t colon = endpoint.find(':');
  // No colon, or two or more without brackets: a bare IPv6 address, no port.
  if (colon == std::string::npos || endpoint.find(':', colon + 1) != std::string::npos) {
    return {endpoint, ""};
  }
  return {endpoint.substr(0, colon), endpoint.substr(colon + 1)};
}

}  // namespace

std::string EndpointHost(const std::string& endpoint) { return SplitEndpoint(endpoint).host; }

std::string EndpointPort(const std::string& endpoint) {
  std::string port = SplitEndpoint(endpoint).port;
  return port.empty() ? "443" : port;
}

bool IsLoopbackHost(const std::string& host) {
  if (strcasecmp(host.c_str(), "localhost") == 0) return true;
  in_addr v4;
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6;
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
  }
  return false;
}

std::optional<std::vector<std::string>> LoopbackAddresses(const std::string& host,
                                                          const Resolver& resolve) {
  if (IsLoopbackHost(host)) return std::vector<std::string>{};
  std::vector<std::string> addresses = resolve(host);
  if (addresses.empty() || !std::all_of(addresses.begin(), addresses.end(), IsLoopbackHost)) {
    return std::nullopt;
  }
  return addresses;
}

}  // namespace orvo::auth
