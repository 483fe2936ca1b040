#include "testing/certs/certs.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>

namespace orvo::certs {
namespace {

std::unique_ptr<X509, decltype(&X509_free)> ReadCert(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), pem.size()), BIO_free);
  return {PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free};
}

// Verifies `cert_pem` against `ca_pem` for a host name or an IP address.
bool Verifies(const std::string& ca_pem, const std::string& cert_pem, const std::string& host,
              bool is_ip) {
  auto ca = ReadCert(ca_pem);
  auto cert = ReadCert(cert_pem);
  if (!ca || !cert) return false;
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
  X509_STORE_add_cert(store.get(), ca.get());
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(),
                                                                      X509_STORE_CTX_free);
  X509_STORE_CTX_init(ctx.get(), store.get(), cert.get(), nullptr);
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
  X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
  if (is_ip) {
    X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
  } else {
    X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
  }
  return X509_verify_cert(ctx.get()) == 1;
}

TEST(MakeTestCertificates, ServerCertificateVerifiesForLoopbackNamesOnly) {
  TestCertificates certs = MakeTestCertificates();
  struct Case {
    std::string host;
    bool is_ip;
    bool valid;
  };
  for (const Case& c :
       {Case{"localhost", false, true}, Case{"127.0.0.1", true, true}, Case{"::1", true, true},
        Case{"example.com", false, false}, Case{"127.0.0.2", true, false}}) {
    EXPECT_EQ(Verifies(certs.ca_pem, certs.cert_pem, c.host, c.is_ip), c.valid) << c.host;
  }
}

TEST(MakeTestCertificates, EachCallMakesANewAuthority) {
  TestCertificates first = MakeTestCertificates();
  TestCertificates second = MakeTestCertificates();
  EXPECT_NE(first.ca_pem, second.ca_pem);
  EXPECT_FALSE(Verifies(second.ca_pem, first.cert_pem, "localhost", false));
}

TEST(MakeTestCertificates, KeyIsPem) {
  TestCertificates certs = MakeTestCertificates();
  EXPECT_EQ(certs.key_pem.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
}

}  // namespace
}  // namespace orvo::certs
