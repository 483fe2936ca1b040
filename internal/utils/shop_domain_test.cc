/*
 * Checks IsPlatformShopDomain on both suffixes, a bare suffix, letter case, a missing dot, a
 * suffix inside a longer name and the empty string.
 */
#include "internal/utils/shop_domain.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace orvo::utils {
namespace {

TEST(IsPlatformShopDomain, OnlyTheExactSuffixes) {
  const std::pair<std::string, bool> cases[] = {
      {"shop-a.stellarch.example", true},
      {"shop-a.staging.stellarch.example", true},
      {".stellarch.example", true},
      {"shop.example.com", false},
      {"shop-a.Stellarch.example", false},  // letter case counts
      {"stellarch.example", false},         // no dot before it
      {"shop-a.stellarch.example.com", false},
      {"", false},
  };
  for (const auto& [domain, platform] : cases) {
    // The domain is printed on failure, since all cases share one test.
    EXPECT_EQ(IsPlatformShopDomain(domain), platform) << domain;
  }
}

}  // namespace
}  // namespace orvo::utils
