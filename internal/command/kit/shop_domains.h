// The platform's own shop domains, which commands leave out when they offer an instance's
// custom domains for a choice. Their suffixes are the built-in setting "shop-domain-suffixes"
// (comma-separated), overridable like every setting (ORVO_SHOP-DOMAIN-SUFFIXES).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvo {
class Config;
}

namespace orvo::command::kit {

// The suffixes in `text`, separated by commas, taken exactly; empty entries are dropped, since
// an empty suffix would match every domain.
std::vector<std::string> ParseShopDomainSuffixes(std::string_view text);

// The suffixes of the setting as it stands now.
std::vector<std::string> ShopDomainSuffixes(const Config& config);

// Whether `domain` ends with one of `suffixes`, exactly and case-sensitively (a domain equal to
// a suffix counts).
bool IsShopDomain(std::string_view domain, const std::vector<std::string>& suffixes);

// The names of `domains` (messages with a `domain()`, such as an instance's custom domains)
// that are not shop domains of the setting as it stands now, in their order.
template <class Domains>
std::vector<std::string> CustomDomainNames(const Config& config, const Domains& domains) {
  const std::vector<std::string> suffixes = ShopDomainSuffixes(config);
  std::vector<std::string> names;
  for (const auto& entry : domains) {
    if (!IsShopDomain(entry.domain(), suffixes)) names.push_back(entry.domain());
  }
  return names;
}

}  // namespace orvo::command::kit
