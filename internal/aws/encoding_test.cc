#include "internal/aws/encoding.h"

#include <gtest/gtest.h>

namespace orvo::aws {
namespace {

TEST(Encoding, Sha256AndHmac) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // RFC 4231, test case 2.
  EXPECT_EQ(HexEncode(HmacSha256("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(Encoding, Base64RoundTrip) {
  for (const std::string& bytes :
       std::vector<std::string>{"", "f", "fo", "foo", "foob", std::string("\0\xff\x10", 3)}) {
    EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes) << bytes;
  }
  EXPECT_EQ(Base64Encode(Sha256("hello")), "LPJNul+wow4m6DsqxbninhsWHlwfp0JecwQzYpOLmCQ=");
}

TEST(Encoding, Base64RejectsNonStandardText) {
  for (const char* text :
       {"Zg", "Zg=", "Z===", "Zm9v YmFy", "Zm9v\n", "Zm9-", "Zm9_", "=Zm9", "Zg=a"}) {
    EXPECT_FALSE(Base64Decode(text).has_value()) << text;
  }
}

TEST(Encoding, UriEncode) {
  struct Case {
    const char* in;
    bool keep_slash;
    const char* out;
  };
  for (const Case& c : {Case{"AZaz09-._~", false, "AZaz09-._~"}, Case{"a b+c", false, "a%20b%2Bc"},
                        Case{"/a/b", true, "/a/b"}, Case{"/a/b", false, "%2Fa%2Fb"},
                        Case{"arn:aws", false, "arn%3Aaws"}, Case{"\xc3\xa9", false, "%C3%A9"},
                        Case{"%", true, "%25"}}) {
    EXPECT_EQ(UriEncode(c.in, c.keep_slash), c.out) << c.in;
  }
}

}  // namespace
}  // namespace orvo::aws
