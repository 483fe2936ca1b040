// Where a service's calls go: the vendor's regional host, or an override from the environment.
#pragma once

#include <string>

#include "internal/aws/config.h"
#include "internal/aws/service.h"

namespace orvo::aws {

struct Endpoint {
  std::string scheme;     // "https" or "http"
  std::string host;       // as the Host header carries it
  std::string base_path;  // path prefix of an override URL, without a trailing slash
  bool custom = false;    // from an override variable
};

// The service's override (its own variable, else AWS_ENDPOINT_URL), else
// "https://<endpoint prefix>.<region>.amazonaws.com". A region is needed either way, since calls
// are signed for it. Throws orvo::Error for a missing or malformed region or an unusable URL.
Endpoint ResolveEndpoint(const Config& config, const Service& service);

}  // namespace orvo::aws
