// Where the Docker Engine listens, from the engine's standard environment: DOCKER_HOST
// ("unix:///path" or "tcp://host[:port]", an IPv6 address in brackets with its zone, if any, after
// "%" or RFC 6874's "%25": "tcp://[fe80::1%eth0]:2376"; "%25" followed by more is always the
// delimiter, so a zone that begins with "25" is written after "%25", and "%253" is zone "3"),
// DOCKER_TLS_VERIFY (non-empty: TLS with the peer verified) and DOCKER_CERT_PATH (ca.pem,
// cert.pem and key.pem; default ~/.docker).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvo::docker::engine {

inline constexpr std::string_view kDefaultDockerHost = "unix:///var/run/docker.sock";

struct Endpoint {
  std::string unix_path;  // set for a Unix socket
  std::string host;       // else a TCP host name or address (an IPv6 one without brackets)
  std::string zone;       // an IPv6 address's zone (an interface name or index), or empty
  std::string port;
  bool tls = false;
  std::string cert_path;  // the directory of ca.pem, cert.pem and key.pem, with tls
};

// Parses a DOCKER_HOST value; a TCP address without a port takes 2376 with TLS, else 2375.
// Throws orvo::Error naming the value for any other form.
Endpoint ParseDockerHost(std::string_view docker_host, bool tls);

// The value of an environment variable, or nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The endpoint the environment names, the default socket when DOCKER_HOST is unset or empty.
// TLS applies to TCP only.
Endpoint EndpointFromEnvironment(const EnvironmentLookup& lookup);

// The Host header's value: "localhost" for a Unix socket, else host:port with an IPv6 address in
// brackets, without its zone, which means nothing to the engine.
std::string HostHeader(const Endpoint& endpoint);

// The TCP host as the resolver takes it: "address%zone" for a zoned IPv6 address.
std::string ResolverHost(const Endpoint& endpoint);

// "unix:///path" or "tcp://host:port", for error texts: a zone follows "%" in the brackets, or
// "%25" when it begins with "25", so that the text parses back to the same endpoint.
std::string Describe(const Endpoint& endpoint);

}  // namespace orvo::docker::engine
