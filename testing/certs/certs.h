// Certificates made at test time: a throw-away certificate authority and a server certificate
// that it signed, valid for localhost, 127.0.0.1 and ::1.
#pragma once

#include <string>

namespace orvo::certs {

struct TestCertificates {
  std::string ca_pem;    // the authority's certificate, for the client's trust store
  std::string cert_pem;  // the server certificate
  std::string key_pem;   // the server certificate's private key (unencrypted PKCS#8)
};

// Makes fresh P-256 keys and certificates valid from an hour ago for 30 days. Throws orvo::Error.
TestCertificates MakeTestCertificates();

}  // namespace orvo::certs
