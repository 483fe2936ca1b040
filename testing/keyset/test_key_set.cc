/*
 * Builds an RSA key pair and a JSON Web Key Set naming its public half, serves that set over HTTPS
 * on loopback from a background thread, and signs tokens with the same key. The server's
 * certificate comes from test certificates whose authority Options hands to validation, so a
 * validator given the issuer can fetch and trust the set. The constructor returns only once the
 * server loop runs, and the destructor stops the loop and joins the thread.
 */
#include "testing/keyset/test_key_set.h"

#include <httplib.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "internal/encoding/base64.h"
#include "internal/error.h"
#include "testing/certs/certs.h"

namespace orvo::testing_support {
namespace {

// Reads an RSA number such as the modulus or exponent as big-endian bytes without leading zeros
// and returns it base64url-encoded, the form a JWK's "n" and "e" take.
std::string BigNumParam(EVP_PKEY* key, const char* name) {
  BIGNUM* value = nullptr;
  EVP_PKEY_get_bn_param(key, name, &value);
  std::string bytes(BN_num_bytes(value), '\0');
  BN_bn2bin(value, reinterpret_cast<unsigned char*>(bytes.data()));
  BN_free(value);
  return encoding::Base64UrlEncode(bytes);
}

// Any other name, RS256 included, gets SHA-256.
const EVP_MD* Digest(const std::string& alg) {
  if (alg == "RS384") return EVP_sha384();
  if (alg == "RS512") return EVP_sha512();
  return EVP_sha256();
}

// Parses one PEM object from memory with the given PEM reader; the result frees itself with free
// and is null when reading fails.
template <typename T>
std::unique_ptr<T, void (*)(T*)> ReadPem(const std::string& pem,
                                         T* (*read)(BIO*, T**, pem_password_cb*, void*),
                                         void (*free)(T*)) {
  // The memory BIO only reads pem and is freed on return, after the object has been read.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), pem.size()), BIO_free);
  return {read(bio.get(), nullptr, nullptr, nullptr), free};
}

}  // namespace

// Each TestKeySet makes a fresh 2048-bit key.
TestKeySet::TestKeySet() : key_(EVP_RSA_gen(2048), EVP_PKEY_free) {
  // The default set: one RSA signing key under kid "key-1" for RS256.
  key_set_ = {{"keys",
               {{{"kty", "RSA"},
                 {"kid", "key-1"},
                 {"alg", "RS256"},
                 {"use", "sig"},
                 {"n", BigNumParam(key_.get(), OSSL_PKEY_PARAM_RSA_N)},
                 {"e", BigNumParam(key_.get(), OSSL_PKEY_PARAM_RSA_E)}}}}};
  certs::TestCertificates certs = certs::MakeTestCertificates();
  ca_pem_ = certs.ca_pem;
  auto cert = ReadPem<X509>(certs.cert_pem, PEM_read_bio_X509, X509_free);
  auto pkey = ReadPem<EVP_PKEY>(certs.key_pem, PEM_read_bio_PrivateKey, EVP_PKEY_free);
  server_ = std::make_unique<httplib::SSLServer>(cert.get(), pkey.get());
  // Each fetch is counted and then served the current key_set_, so a set replaced by SetKeySet
  // shows on the next fetch.
  server_->Get("/pool/.well-known/jwks.json",
               [this](const httplib::Request&, httplib::Response& res) {
                 ++fetches_;
                 res.set_content(key_set_.dump(), "application/json");
               });
  // Binds a free port on loopback; a result of zero or less means binding failed.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw Error("test key set: cannot listen on loopback");
  // listen_after_bind blocks, so it runs on a thread of its own.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() is a no-op until the loop runs, so a test that never fetches would hang on join.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// stop ends listen_after_bind, which lets the join finish.
TestKeySet::~TestKeySet() {
  server_->stop();
  thread_.join();
}

std::string TestKeySet::issuer() const { return "127.0.0.1:" + std::to_string(port_) + "/pool"; }

identity::ValidationOptions TestKeySet::Options() const {
  identity::ValidationOptions options;
  options.https.ca_pem = ca_pem_;
  return options;
}

// Builds the signing input "<base64url header>.<base64url claims>"; the header's alg chooses how
// it is signed.
std::string TestKeySet::Sign(const nlohmann::json& header, const nlohmann::json& claims) const {
  std::string input =
      encoding::Base64UrlEncode(header.dump()) + "." + encoding::Base64UrlEncode(claims.dump());
  auto named = header.find("alg");
  // A missing or non-string alg counts as empty, which leaves the token unsigned.
  std::string alg = named != header.end() && named->is_string() ? named->get<std::string>() : "";
  std::string signature;
  if (alg == "HS256") {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // HMAC with SHA-256 under the fixed six-byte key written here.
    HMAC(EVP_sha256(), "secret", 6, reinterpret_cast<const unsigned char*>(input.data()),
         input.size(), mac, &size);
    signature.assign(reinterpret_cast<char*>(mac), size);
  } else if (alg.starts_with("RS")) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t size = 0;
    // Digest(alg) gives SHA-384 for RS384 and SHA-512 for RS512; any other RS name signs with
    // SHA-256.
    EVP_DigestSignInit(ctx.get(), nullptr, Digest(alg), nullptr, key_.get());
    // This first call, with a null buffer, only reports the largest signature size.
    EVP_DigestSign(ctx.get(), nullptr, &size, reinterpret_cast<const unsigned char*>(input.data()),
                   input.size());
    signature.resize(size);
    EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                   reinterpret_cast<const unsigned char*>(input.data()), input.size());
    // The second call may write fewer bytes, so the string is cut to the size it reports.
    signature.resize(size);
  }
  // An unsigned token ends in "." followed by an empty signature part.
  return input + "." + encoding::Base64UrlEncode(signature);
}

}  // namespace orvo::testing_support
