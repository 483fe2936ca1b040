// Dialling a gRPC connection: TLS, per-call bearer credentials and, for the control plane,
// keepalive.
#pragma once

#include <grpcpp/channel.h>
#include <grpcpp/security/credentials.h>

#include <memory>
#include <string>
#include <vector>

#include "internal/auth/token_source.h"

namespace orvo::auth {

// The system's trusted roots (a PEM bundle) followed by `builtin_pem`, which is added whether or
// not it parses. The system's bundle is read once per process. Throws orvo::Error when it cannot
// be read (and tries again on the next call).
std::string TrustedRoots(const std::string& builtin_pem);

// Per-call credentials: every call asks `tokens` for the current token and sends the
// "authorization" entry; a failure to get one fails the call with that error's text. gRPC sends it
// only over a secured transport.
std::shared_ptr<::grpc::CallCredentials> BearerCredentials(std::shared_ptr<TokenSource> tokens);

struct DialOptions {
  // "host" or "host:port": the calls' authority, and what is dialled unless `addresses` is set.
  std::string target;
  // Numeric addresses to dial, at the target's port, instead of resolving its host again.
  std::vector<std::string> addresses = {};
  bool verify_certificate = true;
  // Trusted when verifying. Unverified, nothing is trusted or checked; a certificate that parses
  // here only spares gRPC loading the system's roots, which it does when given none.
  std::string roots_pem;
  bool keepalive = false;
  std::shared_ptr<TokenSource> tokens;
};

// Creates the connection; nothing goes over the network until its first call, which connects
// while it fetches the first token from `tokens` (see first_call.h). Throws orvo::Error for a
// target that cannot name an endpoint.
std::shared_ptr<::grpc::Channel> Dial(const DialOptions& options);

}  // namespace orvo::auth
