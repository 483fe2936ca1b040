/*
 * Splits the comma-separated suffix setting into a list and tests a domain against it with a plain
 * string suffix match.
 */
#include "internal/command/kit/shop_domains.h"

#include "internal/config/config.h"

namespace orvo::command::kit {

std::vector<std::string> ParseShopDomainSuffixes(std::string_view text) {
  std::vector<std::string> suffixes;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    std::string_view entry = text.substr(0, comma);
    if (!entry.empty()) suffixes.emplace_back(entry);
    // On the last entry find returns npos, so substr took the rest and text is emptied to end the
    // loop; for example "a,,b" yields "a", skips the empty middle entry, then yields "b".
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return suffixes;
}

std::vector<std::string> ShopDomainSuffixes(const Config& config) {
  return ParseShopDomainSuffixes(config.Setting("shop-domain-suffixes"));
}

bool IsShopDomain(std::string_view domain, const std::vector<std::string>& suffixes) {
  for (const std::string& suffix : suffixes) {
    if (domain.ends_with(suffix)) return true;
  }
  return false;
}

}  // namespace orvo::command::kit
