// Test support: an RSA key made at test time, tokens signed with it, and its key set served over
// HTTPS on loopback with a certificate made at test time.
#pragma once

#include <openssl/evp.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "internal/identity/id_token.h"

namespace httplib {
class SSLServer;
}

namespace orvo::testing_support {

class TestKeySet {
 public:
  TestKeySet();
  ~TestKeySet();

  // "127.0.0.1:<port>/pool": the key set lies below it at "/pool/.well-known/jwks.json".
  std::string issuer() const;
  // Trusts the server's test authority.
  identity::ValidationOptions Options() const;
  // "<header>.<claims>.<signature>" signed with the RSA key under `alg` (RS256/384/512), or
  // with an HMAC key for "HS256", or left unsigned for any other algorithm.
  std::string Sign(const nlohmann::json& header, const nlohmann::json& claims) const;
  // Served instead of the default set {"keys": [the RSA key under kid "key-1"]}.
  void SetKeySet(nlohmann::json key_set) { key_set_ = std::move(key_set); }
  const nlohmann::json& key_set() const { return key_set_; }
  int fetches() const { return fetches_; }

 private:
  std::shared_ptr<EVP_PKEY> key_;
  std::string ca_pem_;
  nlohmann::json key_set_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  int fetches_ = 0;
};

}  // namespace orvo::testing_support
