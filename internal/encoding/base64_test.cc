#include "internal/encoding/base64.h"

#include <gtest/gtest.h>

#include <vector>

#include "internal/encoding/sha256.h"

namespace orvo::encoding {
namespace {

const std::vector<std::string> kBytes = {
    "", "f", "fo", "foo", "foob", "fooba", "foobar", std::string("\0\xff\x10", 3), "\xfb\xff\xbf"};

TEST(Base64, RoundTripsInBothAlphabets) {
  for (const std::string& bytes : kBytes) {
    EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes) << bytes;
    EXPECT_EQ(Base64UrlDecode(Base64UrlEncode(bytes)), bytes) << bytes;
  }
}

TEST(Base64, KnownTexts) {
  struct Case {
    std::string bytes;
    const char* standard;
    const char* url;
  };
  const Case cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      {"\xfb\xff\xbf", "+/+/", "-_-_"},
      {Sha256("hello"), "LPJNul+wow4m6DsqxbninhsWHlwfp0JecwQzYpOLmCQ=",
       "LPJNul-wow4m6DsqxbninhsWHlwfp0JecwQzYpOLmCQ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Base64Encode(c.bytes), c.standard);
    EXPECT_EQ(Base64UrlEncode(c.bytes), c.url);
  }
}

TEST(Base64, RejectsTextOfTheOtherFormOrBroken) {
  for (const char* text :
       {"Zg", "Zg=", "Z===", "Zm9v YmFy", "Zm9v\n", "Zm9-", "Zm9_", "=Zm9", "Zg=a"}) {
    EXPECT_FALSE(Base64Decode(text).has_value()) << text;
  }
  for (const char* text : {"Zg==", "+/+/", "Zm9v YmFy", "Z", "Zm9v!"}) {
    EXPECT_FALSE(Base64UrlDecode(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace orvo::encoding
