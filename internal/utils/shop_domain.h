// The platform's own shop domains, which commands that offer an instance's custom domains leave
// out.
#pragma once

#include <string_view>

namespace orvo::utils {

// A dot and the service domain of production, and of staging.
inline constexpr std::string_view kProductionShopDomainSuffix = ".stellarch.example";
inline constexpr std::string_view kStagingShopDomainSuffix = ".staging.stellarch.example";

// Whether `domain` ends with either suffix, exactly (letter case included), whatever the
// environment; a domain equal to a suffix ends with it too.
inline bool IsPlatformShopDomain(std::string_view domain) {
  return domain.ends_with(kProductionShopDomainSuffix) ||
         domain.ends_with(kStagingShopDomainSuffix);
}

}  // namespace orvo::utils
