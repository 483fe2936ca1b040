/*
 * Checks HmacSha256 against a fixed expected digest, and UriEncode against a table of inputs with
 * and without keep_slash.
 */
#include "internal/aws/encoding.h"

#include <gtest/gtest.h>

#include "internal/encoding/hex.h"

namespace orvo::aws {
namespace {

TEST(Encoding, HmacSha256) {
  // RFC 4231, test case 2.
  EXPECT_EQ(encoding::HexEncode(HmacSha256("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(Encoding, UriEncode) {
  struct Case {
    const char* in;
    bool keep_slash;
    const char* out;
  };
  // The table covers the unreserved set passing through unchanged, and space and '+' being
  // encoded. It covers '/' kept or encoded depending on the flag, and ':' encoded. Non-ASCII bytes
  // are encoded one by one in upper-case hex, and '%' itself is encoded even with keep_slash set.
  for (const Case& c : {Case{"AZaz09-._~", false, "AZaz09-._~"}, Case{"a b+c", false, "a%20b%2Bc"},
                        Case{"/a/b", true, "/a/b"}, Case{"/a/b", false, "%2Fa%2Fb"},
                        Case{"arn:aws", false, "arn%3Aaws"}, Case{"\xc3\xa9", false, "%C3%A9"},
                        Case{"%", true, "%25"}}) {
    EXPECT_EQ(UriEncode(c.in, c.keep_slash), c.out) << c.in;
  }
}

}  // namespace
}  // namespace orvo::aws
