#include "internal/identity/https_get.h"

#include <optional>

#include "internal/curl/transfer.h"
#include "internal/encoding/url.h"
#include "internal/error.h"
#include "internal/process_env.h"

namespace orvo::identity {

std::string HttpsGet(const std::string& url, std::stop_token stop, const HttpsOptions& options,
                     size_t max_bytes) {
  curl::Request request{.url = url,
                        .protocols = "https",
                        .ca_pem = options.ca_pem,
                        .connect_timeout_seconds = 30,
                        .timeout_seconds = 60,
                        .max_body_bytes = max_bytes,
                        .stop = stop};
  if (std::optional<std::string> file = CertFileOverride(); options.ca_pem.empty() && file) {
    // The same override of the system's store that the platform connections honour.
    request.ca_file = *file;
  }
  curl::Response answer;
  try {
    answer = curl::Transfer(request);
  } catch (const std::exception& error) {
    if (stop.stop_requested()) throw Error("context canceled");
    throw Error("GET " + encoding::RedactUrl(url) + ": " + error.what());
  }
  if (stop.stop_requested()) throw Error("context canceled");
  if (answer.status != 200)
    throw Error("GET " + encoding::RedactUrl(url) + ": status " + std::to_string(answer.status));
  return std::move(answer.body);
}

}  // namespace orvo::identity
