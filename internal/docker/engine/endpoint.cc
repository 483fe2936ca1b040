/*
 * Parses a DOCKER_HOST string into an Endpoint, either an absolute unix socket path or a tcp host,
 * port, optional IPv6 zone and TLS flag, and renders an Endpoint back as a Host header, a resolver
 * host and a readable address. EndpointFromEnvironment reads the variables through the given
 * lookup, falls back to kDefaultDockerHost, and with TLS finds the certificate directory.
 * Malformed input throws Error naming the quoted DOCKER_HOST.
 */
#include "internal/docker/engine/endpoint.h"

#include <arpa/inet.h>

#include <charconv>

#include "internal/encoding/quote.h"
#include "internal/error.h"

namespace orvo::docker::engine {
namespace {

constexpr std::string_view kUnixScheme = "unix://";
constexpr std::string_view kTcpScheme = "tcp://";

[[noreturn]] void Malformed(std::string_view docker_host, const std::string& why) {
  throw Error("DOCKER_HOST " + encoding::Quote(std::string(docker_host)) + ": " + why);
}

bool ValidPort(std::string_view port) {
  int value = 0;
  // The end check rejects trailing text such as "80x", and the range check rejects "0", "65536"
  // and negatives.
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  return ec == std::errc() && end == port.data() + port.size() && value > 0 && value <= 65535;
}

// RFC 6874 writes the "%" before the zone as "%25"; a lone "%25" is zone 25. Percent escapes
// inside the zone stay as they are.
std::string_view DecodeZone(std::string_view zone) {
  // For example "25eth0" gives "eth0".
  return zone.starts_with("25") && zone.size() > 2 ? zone.substr(2) : zone;
}

// What the brackets hold: an IPv6 address, then perhaps "%" and a zone.
void ParseBracketed(std::string_view docker_host, std::string_view text, Endpoint& endpoint) {
  const size_t percent = text.find('%');
  endpoint.host = std::string(text.substr(0, percent));
  in6_addr address{};
  // "[]" passes here and fails later as "no host", while "[%eth0]" is checked and fails because
  // the empty host is no IPv6 address.
  if ((!endpoint.host.empty() || percent != std::string_view::npos) &&
      inet_pton(AF_INET6, endpoint.host.c_str(), &address) != 1) {
    Malformed(docker_host, "brackets hold no IPv6 address");
  }
  if (percent == std::string_view::npos) return;
  endpoint.zone = std::string(DecodeZone(text.substr(percent + 1)));
  if (endpoint.zone.empty()) Malformed(docker_host, "an empty zone after the IPv6 address");
}

void ParseTcpAuthority(std::string_view docker_host, std::string_view authority,
                       Endpoint& endpoint) {
  std::string_view port;
  if (authority.starts_with('[')) {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) Malformed(docker_host, "unclosed \"[\" in the address");
    ParseBracketed(docker_host, authority.substr(1, close - 1), endpoint);
    std::string_view rest = authority.substr(close + 1);
    // Only nothing or ":port" may follow "]", and "[::1]:" fails as an empty port.
    if (!rest.empty() && !rest.starts_with(':')) Malformed(docker_host, "junk after the address");
    if (!rest.empty()) port = rest.substr(1);
    if (rest == ":") Malformed(docker_host, "empty port");
  } else {
    if (authority.find_first_of("[]") != std::string_view::npos) {
      Malformed(docker_host, "a bracket outside an IPv6 address");
    }
    size_t colon = authority.find(':');
    // A second colon means an unbracketed IPv6 address such as "::1:2375", whose port could not be
    // told apart.
    if (colon != std::string_view::npos &&
        authority.find(':', colon + 1) != std::string_view::npos) {
      Malformed(docker_host, "an IPv6 address needs brackets");
    }
    endpoint.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
      port = authority.substr(colon + 1);
      if (port.empty()) Malformed(docker_host, "empty port");
    }
  }
  if (endpoint.host.empty()) Malformed(docker_host, "no host");
  if (!port.empty() && !ValidPort(port)) Malformed(docker_host, "invalid port");
  endpoint.port = port.empty() ? (endpoint.tls ? "2376" : "2375") : std::string(port);
}

}  // namespace

Endpoint ParseDockerHost(std::string_view docker_host, bool tls) {
  Endpoint endpoint;
  if (docker_host.starts_with(kUnixScheme)) {
    // Only the leading "/" is checked; TLS and the certificate path stay unset for a socket.
    endpoint.unix_path = std::string(docker_host.substr(kUnixScheme.size()));
    if (!endpoint.unix_path.starts_with('/'))
      Malformed(docker_host, "the socket path is not absolute");
    return endpoint;
  }
  if (!docker_host.starts_with(kTcpScheme)) {
    Malformed(docker_host, "not a unix:// or tcp:// address");
  }
  endpoint.tls = tls;
  std::string_view authority = docker_host.substr(kTcpScheme.size());
  if (authority.ends_with('/')) authority.remove_suffix(1);
  if (authority.find_first_of("/?#@") != std::string_view::npos) {
    Malformed(docker_host, "a tcp:// address has no path, query or user");
  }
  ParseTcpAuthority(docker_host, authority, endpoint);
  return endpoint;
}

Endpoint EndpointFromEnvironment(const EnvironmentLookup& lookup) {
  std::string docker_host = lookup("DOCKER_HOST").value_or("");
  if (docker_host.empty()) docker_host = kDefaultDockerHost;
  // Any non-empty value turns TLS on, even "0".
  bool tls = !lookup("DOCKER_TLS_VERIFY").value_or("").empty();
  Endpoint endpoint = ParseDockerHost(docker_host, tls);
  if (endpoint.tls) {
    endpoint.cert_path = lookup("DOCKER_CERT_PATH").value_or("");
    if (endpoint.cert_path.empty()) {
      std::string home = lookup("HOME").value_or("");
      if (home.empty()) throw Error("DOCKER_TLS_VERIFY: no DOCKER_CERT_PATH and no HOME");
      endpoint.cert_path = home + "/.docker";
    }
  }
  return endpoint;
}

std::string HostHeader(const Endpoint& endpoint) {
  if (!endpoint.unix_path.empty()) return "localhost";
  // Only an IPv6 host holds a colon, since unbracketed hosts with colons are rejected; the zone is
  // left out of the header.
  bool ipv6 = endpoint.host.find(':') != std::string::npos;
  return (ipv6 ? "[" + endpoint.host + "]" : endpoint.host) + ":" + endpoint.port;
}

std::string ResolverHost(const Endpoint& endpoint) {
  // For example "fe80::1" with zone "eth0" gives "fe80::1%eth0".
  return endpoint.zone.empty() ? endpoint.host : endpoint.host + "%" + endpoint.zone;
}

std::string Describe(const Endpoint& endpoint) {
  if (!endpoint.unix_path.empty()) return std::string(kUnixScheme) + endpoint.unix_path;
  if (endpoint.zone.empty()) return std::string(kTcpScheme) + HostHeader(endpoint);
  // A zone that begins with "25" would read back without it after a plain "%".
  const char* delimiter = endpoint.zone.starts_with("25") ? "%25" : "%";
  return std::string(kTcpScheme) + "[" + endpoint.host + delimiter + endpoint.zone +
         "]:" + endpoint.port;
}

}  // namespace orvo::docker::engine
