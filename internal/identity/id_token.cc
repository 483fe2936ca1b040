#include "internal/identity/id_token.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cmath>
#include <memory>
#include <optional>

#include "internal/encoding/json.h"
#include "internal/error.h"
#include "internal/identity/jwt.h"
#include "internal/identity/key_set.h"
#include "internal/registry.h"

namespace orvo::identity {
namespace {

using Time = std::chrono::system_clock::time_point;

const EVP_MD* Digest(const std::string& alg) {
  if (alg == "RS256") return EVP_sha256();
  if (alg == "RS384") return EVP_sha384();
  if (alg == "RS512") return EVP_sha512();
  return nullptr;
}

std::string AlgText(const nlohmann::json& alg) {
  if (alg.is_null()) return "<nil>";
  return alg.is_string() ? alg.get<std::string>() : encoding::JsonExcerpt(alg);
}

// The key function: the algorithm family, the key identifier, then its key in the set.
PublicKey LookUpKey(const Jwt& jwt, const std::string& issuer, std::stop_token stop,
                    const ValidationOptions& options) {
  const nlohmann::json& alg = encoding::JsonMember(jwt.header, "alg");
  if (!alg.is_string() || Digest(alg.get<std::string>()) == nullptr) {
    throw Error("expected token algorithm 'RS256' but got '" + AlgText(alg) + "'");
  }
  auto kid = jwt.header.find("kid");
  if (kid == jwt.header.end()) throw Error("no key ID key 'kid' found in token header");
  if (!kid->is_string()) throw Error("found key ID, but value is not a string");
  return FindKey(FetchKeySet(issuer, stop, options.https), kid->get<std::string>());
}

void VerifySignature(const Jwt& jwt, const PublicKey& key) {
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
    throw Error("token signature is invalid: key is of invalid type");
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_PKEY_CTX* pctx = nullptr;
  const EVP_MD* md = Digest(jwt.header["alg"].get<std::string>());
  bool ok =
      ctx && EVP_DigestVerifyInit(ctx.get(), &pctx, md, nullptr, key.get()) == 1 &&
      EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) == 1 &&
      EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(jwt.signature.data()),
                       jwt.signature.size(),
                       reinterpret_cast<const unsigned char*>(jwt.signing_input.data()),
                       jwt.signing_input.size()) == 1;
  if (!ok) throw Error("token signature is invalid: verification error");
}

// A NumericDate claim, or nothing when absent; throws for a claim of another type.
std::optional<double> NumericClaim(const nlohmann::json& claims, const char* name) {
  auto it = claims.find(name);
  if (it == claims.end()) return std::nullopt;
  if (!it->is_number())
    throw Error(std::string("token is malformed: invalid type for claim ") + name);
  return it->get<double>();
}

double Seconds(Time time) { return std::chrono::duration<double>(time.time_since_epoch()).count(); }

}  // namespace

bool IsIDTokenValid(std::stop_token stop, const std::string& token, const std::string& issuer,
                    const ValidationOptions& options) {
  return Step("parsing token", [&] {
    Jwt jwt = ParseJwt(token);
    VerifySignature(jwt, LookUpKey(jwt, issuer, stop, options));
    std::optional<double> exp = NumericClaim(jwt.claims, "exp");
    std::optional<double> nbf = NumericClaim(jwt.claims, "nbf");
    double now = Seconds(options.now());
    if (exp && !(now < *exp)) return false;
    if (nbf && now < *nbf) throw Error("token is not valid yet");
    return true;
  });
}

std::string UserPoolIssuer() {
  const Registry& registry = Registry::Global();
  return registry.Setting("user-pool-host") + "/" + registry.Setting("user-pool-id");
}

std::string GetIDToken(std::stop_token stop, const BrowserSignIn& sign_in,
                       const std::string& issuer, const ValidationOptions& options) {
  std::string stored = sign_in.stored_id_token();
  if (!stored.empty()) {
    const bool valid =
        Step("id token validation", [&] { return IsIDTokenValid(stop, stored, issuer, options); });
    if (valid) return stored;
  }
  return Step("re-authentication", [&] { return sign_in.reauthenticate(stop); });
}

}  // namespace orvo::identity
