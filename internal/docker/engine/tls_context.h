// The TLS settings of a connection to the engine, from DOCKER_CERT_PATH.
#pragma once

#include <openssl/ssl.h>

#include <memory>
#include <string>

namespace orvo::docker::engine {

// A client context that trusts only `cert_path`/ca.pem, presents `cert_path`/cert.pem with
// key.pem, and verifies the peer. Throws orvo::Error when one of them cannot be read.
std::shared_ptr<SSL_CTX> MakeTlsContext(const std::string& cert_path);

}  // namespace orvo::docker::engine
