#include "internal/identity/https_get.h"

#include <curl/curl.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <memory>

#include "internal/error.h"

namespace orvo::identity {
namespace {

size_t Append(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Non-zero aborts the transfer once the caller asked to stop.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::stop_token*>(user)->stop_requested() ? 1 : 0;
}

}  // namespace

std::string HttpsGet(const std::string& url, std::stop_token stop, const HttpsOptions& options) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw Error("GET " + url + ": cannot start a transfer");
  std::string body;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &stop);
  curl_blob ca{const_cast<char*>(options.ca_pem.data()), options.ca_pem.size(), CURL_BLOB_COPY};
  if (!options.ca_pem.empty()) {
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO_BLOB, &ca);
  } else if (const char* file = std::getenv(X509_get_default_cert_file_env());
             file != nullptr && *file != '\0') {
    // The same override of the system's store that the platform connections honour.
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO, file);
  }

  CURLcode code = curl_easy_perform(curl.get());
  if (stop.stop_requested()) throw Error("context canceled");
  if (code != CURLE_OK) throw Error("GET " + url + ": " + curl_easy_strerror(code));
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) throw Error("GET " + url + ": status " + std::to_string(status));
  return body;
}

}  // namespace orvo::identity
