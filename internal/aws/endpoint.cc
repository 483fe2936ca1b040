/*
 * Decides where a service's calls go. The region is checked first, so even an override needs a
 * valid one. Next, an override URL is looked up under the service's own variable, then the global
 * one, and parsed with libcurl's URL API into scheme, host with any explicit port, and base path.
 * Without an override, the host is the vendor's regional one over https.
 */
#include "internal/aws/endpoint.h"

#include <curl/curl.h>

#include <memory>

#include "internal/error.h"

namespace orvo::aws {
namespace {

// Region names are host labels; anything else would change which host is called.
void CheckRegion(const std::string& region) {
  if (region.empty()) throw Error("an AWS region is required, but was not found");
  for (char c : region) {
    // Only lower-case letters, digits and hyphens are allowed: "eu-central-1" passes, while "EU-1"
    // or "eu.central" throws at the first other character.
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) {
      throw Error("invalid region \"" + region + "\"");
    }
  }
}

std::string UrlPart(CURLU* url, CURLUPart part, unsigned int flags = 0) {
  char* value = nullptr;
  // A part the URL lacks, or any other failure, comes back as an empty string.
  if (curl_url_get(url, part, &value, flags) != CURLUE_OK) return {};
  std::string out(value);
  curl_free(value);
  return out;
}

Endpoint ParseOverride(const std::string& text) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    throw Error("invalid endpoint URL \"" + text + "\"");
  }
  Endpoint endpoint;
  endpoint.custom = true;
  endpoint.scheme = UrlPart(url.get(), CURLUPART_SCHEME);
  if (endpoint.scheme != "http" && endpoint.scheme != "https") {
    throw Error("invalid endpoint URL \"" + text + "\": scheme must be http or https");
  }
  endpoint.host = UrlPart(url.get(), CURLUPART_HOST);
  std::string port = UrlPart(url.get(), CURLUPART_PORT, CURLU_NO_DEFAULT_PORT);
  if (!port.empty()) endpoint.host += ":" + port;
  endpoint.base_path = UrlPart(url.get(), CURLUPART_PATH);
  // Trailing slashes are dropped so a caller can append its own path: "/" becomes empty and
  // "/base//" becomes "/base".
  while (!endpoint.base_path.empty() && endpoint.base_path.back() == '/') {
    endpoint.base_path.pop_back();
  }
  return endpoint;
}

}  // namespace

Endpoint ResolveEndpoint(const Config& config, const Service& service) {
  CheckRegion(config.region);
  for (const std::string& variable :
       {EndpointVariable(service), std::string(kGlobalEndpointVariable)}) {
    auto it = config.endpoint_urls.find(variable);
    if (it != config.endpoint_urls.end()) return ParseOverride(it->second);
  }
  // "cn-north-1" yields "<prefix>.cn-north-1.amazonaws.com.cn".
  std::string domain = config.region.starts_with("cn-") ? "amazonaws.com.cn" : "amazonaws.com";
  return Endpoint{"https",
                  std::string(service.endpoint_prefix) + "." + config.region + "." + domain, "",
                  false};
}

}  // namespace orvo::aws
