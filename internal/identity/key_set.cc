/*
 * Turns an issuer into its key-set URL, fetches that set with a body bound, and checks that it
 * holds a "keys" array. FindKey then takes the first entry with the wanted "kid". For an "RSA"
 * entry it builds an OpenSSL public key from the base64url modulus "n" and exponent "e" through an
 * OSSL_PARAM builder. Every OpenSSL object is held by a unique_ptr, so each throw frees what was
 * already built.
 */
#include "internal/identity/key_set.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/param_build.h>

#include "internal/encoding/base64.h"
#include "internal/encoding/json.h"
#include "internal/error.h"
#include "internal/identity/jwt.h"

namespace orvo::identity {
namespace {

using BigNum = std::unique_ptr<BIGNUM, decltype(&BN_free)>;

// The member must be a string that decodes to at least one byte. BN_bin2bn reads those bytes as an
// unsigned big-endian number.
BigNum ReadNumber(const nlohmann::json& key, const char* name) {
  auto it = key.find(name);
  std::optional<std::string> bytes;
  if (it != key.end() && it->is_string()) bytes = encoding::Base64UrlDecode(it->get<std::string>());
  if (!bytes || bytes->empty()) {
    throw Error(std::string("invalid RSA key: cannot read \"") + name + "\"");
  }
  return BigNum(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes->data()),
                          static_cast<int>(bytes->size()), nullptr),
                BN_free);
}

PublicKey RsaKey(const nlohmann::json& key) {
  BigNum n = ReadNumber(key, "n");
  BigNum e = ReadNumber(key, "e");
  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(),
                                                                        OSSL_PARAM_BLD_free);
  // A null `n` or `e` here means BN_bin2bn could not allocate.
  if (!build || !n || !e || !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
      !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get())) {
    throw Error("invalid RSA key: cannot build its parameters");
  }
  std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(
      OSSL_PARAM_BLD_to_param(build.get()), OSSL_PARAM_free);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), EVP_PKEY_CTX_free);
  // The shared_ptr returned below takes over `pkey` and frees it with EVP_PKEY_free.
  EVP_PKEY* pkey = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
      EVP_PKEY_fromdata(ctx.get(), &pkey, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0) {
    throw Error("invalid RSA key: rejected by the crypto library");
  }
  return PublicKey(pkey, EVP_PKEY_free);
}

}  // namespace

std::string KeySetUrl(const std::string& issuer) {
  std::string base = issuer.find("://") == std::string::npos ? "https://" + issuer : issuer;
  while (base.ends_with('/')) base.pop_back();
  return base + "/.well-known/jwks.json";
}

nlohmann::json FetchKeySet(const std::string& issuer, std::stop_token stop,
                           const HttpsOptions& options) {
  // Step puts "fetching jwk set: " before any error thrown inside, including HttpsGet's answer for
  // a body over kMaxKeySetBytes.
  return Step("fetching jwk set", [&] {
    nlohmann::json set =
        encoding::ParseJson(HttpsGet(KeySetUrl(issuer), stop, options, kMaxKeySetBytes));
    if (!encoding::JsonMember(set, "keys").is_array()) {
      throw Error("the answer is not a JSON Web Key set");
    }
    return set;
  });
}

PublicKey FindKey(const nlohmann::json& key_set, const std::string& kid) {
  const nlohmann::json& keys = encoding::JsonMember(key_set, "keys");
  if (keys.is_array()) {
    for (const nlohmann::json& key : keys) {
      // Only an exact string match counts. With duplicate identifiers, the first entry wins.
      if (encoding::JsonMember(key, "kid") != kid) continue;
      // A type that is no string, or another string, is no RSA key.
      if (encoding::JsonMember(key, "kty") != "RSA") return nullptr;
      return RsaKey(key);
    }
  }
  // Also reached when "keys" is missing or is not an array.
  throw Error("unable to find key ID: " + kid);
}

}  // namespace orvo::identity
