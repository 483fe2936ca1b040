/*
 * Table-driven checks of suffix parsing and matching, plus the setting's built-in value read
 * through a default Config.
 */
#include "internal/command/kit/shop_domains.h"

#include <gtest/gtest.h>

#include "internal/config/config.h"

namespace orvo::command::kit {
namespace {

using Strings = std::vector<std::string>;

TEST(ParseShopDomainSuffixes, SplitsOnCommasAndDropsEmptyEntries) {
  struct Case {
    std::string text;
    Strings suffixes;
  };
  // Leading, trailing and doubled commas give empty entries, which are dropped; spaces are kept
  // because entries are not trimmed.
  const Case cases[] = {
      {"", {}},
      {",", {}},
      {".shops.example", {".shops.example"}},
      {".a.example,.b.example", {".a.example", ".b.example"}},
      {",.a.example,,.b.example,", {".a.example", ".b.example"}},
      {" .a.example", {" .a.example"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseShopDomainSuffixes(c.text), c.suffixes) << c.text;
}

TEST(IsShopDomain, ExactCaseSensitiveEndOfText) {
  const Strings suffixes = {".stellarch.example", ".staging.stellarch.example"};
  struct Case {
    std::string domain;
    bool shop;
  };
  // Matching is plain ends_with, so these all miss: a bare domain without the leading dot, a
  // differently cased domain, and a suffix followed by more text.
  const Case cases[] = {
      {"shop-a.stellarch.example", true},  {"shop-a.staging.stellarch.example", true},
      {".stellarch.example", true},        {"stellarch.example", false},
      {"shop-a.Stellarch.example", false}, {"shop-a.stellarch.example.evil", false},
      {"www.shop.example", false},         {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsShopDomain(c.domain, suffixes), c.shop) << c.domain;
  // With no suffixes, nothing counts as a shop domain.
  EXPECT_FALSE(IsShopDomain("anything", {}));
}

TEST(ShopDomainSuffixes, BuiltInValueNamesBothPlatformDomains) {
  // The built-in value parses into both platform suffixes, in order.
  EXPECT_EQ(ShopDomainSuffixes(Config()),
            (Strings{".stellarch.example", ".staging.stellarch.example"}));
}

}  // namespace
}  // namespace orvo::command::kit
