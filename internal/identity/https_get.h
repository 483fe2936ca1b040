// A plain HTTPS GET over libcurl, for documents such as the user pool's key set.
#pragma once

#include <cstddef>
#include <stop_token>
#include <string>

namespace orvo::identity {

struct HttpsOptions {
  // PEM certificates to trust instead of the system's store or the file $SSL_CERT_FILE names.
  std::string ca_pem;
};

// The body of a 200 answer of at most `max_bytes`. Throws orvo::Error for a transport failure, a
// longer body (not read further), a stop request or any other status; the text names the URL,
// never a body.
std::string HttpsGet(const std::string& url, std::stop_token stop, const HttpsOptions& options,
                     size_t max_bytes);

}  // namespace orvo::identity
