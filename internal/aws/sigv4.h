// Signature Version 4: the signature every signed cloud call carries in its Authorization header.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "internal/aws/credentials.h"
#include "internal/aws/http.h"

namespace orvo::aws {

struct SigningScope {
  std::string region;
  std::string service;  // the signing name, e.g. "ssm", "s3"
  // Object storage takes the path as sent (encoded once) and wants the payload hash as a header;
  // every other service encodes the path a second time.
  bool single_encoded_path = false;
};

// Adds X-Amz-Date, X-Amz-Security-Token (with a session token), X-Amz-Content-SHA256 (for a
// single-encoded-path scope) and Authorization. Every header already present is signed, so the
// caller sets Host and everything else first.
void Sign(HttpRequest& request, const Credentials& credentials, const SigningScope& scope,
          std::chrono::system_clock::time_point time);

// The steps of Sign, public for the published test vectors.
std::string CanonicalRequest(const HttpRequest& request, const SigningScope& scope,
                             std::string_view payload_hash);
std::string StringToSign(std::string_view amz_date, const SigningScope& scope,
                         std::string_view canonical_request);
// The derived key: HMAC chain over date (YYYYMMDD), region, service and "aws4_request".
std::string SigningKey(std::string_view secret_access_key, std::string_view date,
                       const SigningScope& scope);
// "YYYYMMDDTHHMMSSZ" in UTC.
std::string AmzDate(std::chrono::system_clock::time_point time);

}  // namespace orvo::aws
