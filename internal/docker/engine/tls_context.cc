/*
 * Builds the client SSL_CTX for TLS connections to the engine from ca.pem, cert.pem and key.pem
 * under the given directory. It requires TLS 1.2 or later and peer verification. The first step
 * that fails throws, naming the file and OpenSSL's error text.
 */
#include "internal/docker/engine/tls_context.h"

#include "internal/error.h"
#include "internal/tls/peer.h"

namespace orvo::docker::engine {
namespace {

[[noreturn]] void Fail(const std::string& step) { throw Error(step + ": " + tls::ErrorText()); }

}  // namespace

std::shared_ptr<SSL_CTX> MakeTlsContext(const std::string& cert_path) {
  // The shared_ptr frees the context with SSL_CTX_free, including when a later step throws.
  std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  if (!context) Fail("tls context");
  SSL_CTX* raw = context.get();
  SSL_CTX_set_min_proto_version(raw, TLS1_2_VERSION);
  // An engine that hangs up without close_notify ends the stream; HTTP framing finds truncation.
  SSL_CTX_set_options(raw, SSL_OP_IGNORE_UNEXPECTED_EOF);
  // With no callback, an engine certificate that does not verify against ca.pem ends the
  // handshake.
  SSL_CTX_set_verify(raw, SSL_VERIFY_PEER, nullptr);
  const std::string ca = cert_path + "/ca.pem";
  const std::string cert = cert_path + "/cert.pem";
  const std::string key = cert_path + "/key.pem";
  if (SSL_CTX_load_verify_locations(raw, ca.c_str(), nullptr) != 1) Fail("read " + ca);
  if (SSL_CTX_use_certificate_chain_file(raw, cert.c_str()) != 1) Fail("read " + cert);
  if (SSL_CTX_use_PrivateKey_file(raw, key.c_str(), SSL_FILETYPE_PEM) != 1) Fail("read " + key);
  // Refuses a key.pem that does not belong to the certificate in cert.pem.
  if (SSL_CTX_check_private_key(raw) != 1) Fail("check " + key);
  return context;
}

}  // namespace orvo::docker::engine
