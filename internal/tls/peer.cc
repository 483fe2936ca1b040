/*
 * Applies a client's expectations of its server to an OpenSSL connection, and turns OpenSSL's
 * error state into text. For a failed handshake, the certificate verdict, which OpenSSL keeps
 * apart from its error queue, is preferred.
 */
#include "internal/tls/peer.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstring>

namespace orvo::tls {

void ExpectPeer(SSL* ssl, const std::string& host) {
  // An in6_addr is big enough for either family, so one buffer serves both parse attempts; only
  // whether inet_pton succeeds is used.
  in6_addr ip{};
  bool is_ip =
      inet_pton(AF_INET, host.c_str(), &ip) == 1 || inet_pton(AF_INET6, host.c_str(), &ip) == 1;
  SSL_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  if (is_ip) {
    X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
  } else {
    SSL_set_tlsext_host_name(ssl, host.c_str());
    X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
  }
}

std::string ErrorText() {
  char text[256];
  unsigned long code = ERR_get_error();
  // Clearing after taking the oldest error also drops any later ones, so none is left over for the
  // next call.
  ERR_clear_error();
  if (code == 0) return std::strerror(errno);
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

std::string HandshakeFailure(SSL* ssl) {
  long verify = SSL_get_verify_result(ssl);
  if (verify != X509_V_OK) {
    ERR_clear_error();
    return X509_verify_cert_error_string(verify);
  }
  return ErrorText();
}

}  // namespace orvo::tls
