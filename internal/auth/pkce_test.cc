/*
 * Checks the S256 challenge against a known published pair, and that each fresh verifier has the
 * expected length and alphabet and does not repeat.
 */
#include "internal/auth/pkce.h"

#include <gtest/gtest.h>

#include <set>

namespace orvo::auth {
namespace {

TEST(Pkce, ChallengeOfTheRfcExample) {
  // RFC 7636, appendix B.
  EXPECT_EQ(CodeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, VerifiersAreFreshAndOfTheUnreservedSet) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    Pkce pkce = MakePkce();
    EXPECT_EQ(pkce.verifier.size(), 43u);
    EXPECT_EQ(pkce.verifier.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"),
              std::string::npos)
        << pkce.verifier;
    EXPECT_EQ(pkce.challenge, CodeChallenge(pkce.verifier));
    // insert returns false for a value already in the set, so any repeat among the 20 verifiers
    // fails the test.
    EXPECT_TRUE(seen.insert(pkce.verifier).second);
  }
}

}  // namespace
}  // namespace orvo::auth
