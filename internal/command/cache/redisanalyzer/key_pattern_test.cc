/*
 * Checks which keys KeyPattern accepts and what it reads from them. The cases cover the tags
 * marker, repeated 32-hex suffixes, a non-UTF-8 byte, newlines, and wrong lengths or characters in
 * the head.
 */
#include "internal/command/cache/redisanalyzer/key_pattern.h"

#include <gtest/gtest.h>

namespace orvo::command::cachecmd::redisanalyzer {
namespace {

TEST(KeyPatternTest, FindsTheVersionHashAndPrefixOfShopKeys) {
  struct Case {
    std::string key;
    bool matches;
    std::string hash, prefix;
  };
  const std::string md5 = "0123456789abcdef0123456789abcdef";
  // A newline anywhere refuses the key, because RE2's dot does not match it and $ matches only at
  // the very end. "list-0123" fails because the key class has no digits and a suffix needs exactly
  // 32 hex digits. "Shop0001x:y:z" passes because .+ takes "x:y" and the key is "z".
  const std::vector<Case> cases = {
      {"0a1b2c3d-Shop0001-x:product-list", true, "0a1b2c3d", "Shop0001"},
      {"0a1b2c3d-Shop0001-x:\x01tags\x01product-list", true, "0a1b2c3d", "Shop0001"},
      {"0a1b2c3d-Shop0001-x:a.b-c-" + md5 + "-" + md5, true, "0a1b2c3d", "Shop0001"},
      {"0a1b2c3d-Shop0001x:y:z", true, "0a1b2c3d", "Shop0001"},
      {"0a1b2c3d-Shop0001\xff:key", true, "0a1b2c3d", "Shop0001"},
      {"0A1b2c3d-Shop0001-x:product-list", false, "", ""},
      {"0a1b2c3d-Shop0001-x\n:product-list", false, "", ""},
      {"0a1b2c3d-Shop0001-x:product-list\n", false, "", ""},
      {"0a1b2c3d-Shop0001:product-list", false, "", ""},
      {"0a1b2c3d-Shop_001-x:product-list", false, "", ""},
      {"0a1b2c3-Shop00011-x:product-list", false, "", ""},
      {"0a1b2c3d-Shop0001-x:product_list", false, "", ""},
      {"0a1b2c3d-Shop0001-x:", false, "", ""},
      {"0a1b2c3d-Shop0001-x:list-0123", false, "", ""},
      {"x0a1b2c3d-Shop0001-x:product-list", false, "", ""},
      {"", false, "", ""},
  };
  const KeyPattern pattern;
  for (const Case& c : cases) {
    const std::optional<KeyParts> parts = pattern.Match(c.key);
    ASSERT_EQ(parts.has_value(), c.matches) << c.key;
    if (!parts) continue;
    EXPECT_EQ(parts->version_hash, c.hash) << c.key;
    EXPECT_EQ(parts->prefix, c.prefix) << c.key;
  }
}

}  // namespace
}  // namespace orvo::command::cachecmd::redisanalyzer
