#include "internal/auth/token.h"

#include <gtest/gtest.h>

#include <optional>

#include "internal/auth/state_file.h"

namespace orvo::auth {
namespace {

using std::chrono::seconds;

const Time kNow = Time(seconds(1'700'000'000));

TEST(Token, ValidityRule) {
  struct Case {
    const char* name;
    std::string access_token;
    std::optional<Time> expiry;
    bool valid;
  };
  const Case cases[] = {
      {"no expiry never expires", "a", std::nullopt, true},
      {"expires in 11 s", "a", kNow + seconds(11), true},
      {"expires in exactly 10 s", "a", kNow + seconds(10), true},
      {"expires in 9 s", "a", kNow + seconds(9), false},
      {"expires in 5 s", "a", kNow + seconds(5), false},
      {"expired", "a", kNow - seconds(1), false},
      {"far past does not overflow", "a", Time::min(), false},
      {"empty access token", "", kNow + seconds(3600), false},
      {"empty access token without expiry", "", std::nullopt, false},
  };
  for (const Case& c : cases) {
    Token token{.access_token = c.access_token, .expiry = c.expiry};
    EXPECT_EQ(token.Valid(kNow), c.valid) << c.name;
  }
}

TEST(Token, StoredExpiryZeroIsLongExpired) {
  StoredToken stored{.access_token = "a", .expiry = 0};
  Token token = stored.ToToken();
  EXPECT_EQ(token.token_type, "Bearer");
  ASSERT_TRUE(token.expiry.has_value());
  EXPECT_FALSE(token.Valid(kNow));
}

TEST(Token, NeverExpiringTokenIsStoredAsLongPast) {
  StoredToken stored;
  stored.SetFrom(Token{.access_token = "a", .refresh_token = "r"});
  EXPECT_LT(stored.expiry, 0);
  EXPECT_FALSE(stored.ToToken().Valid(kNow));
  EXPECT_EQ(stored.refresh_token, "r");
}

TEST(Token, ExpiryRoundTripsInNanoseconds) {
  Time expiry = kNow + std::chrono::nanoseconds(123456789);
  StoredToken stored;
  stored.SetFrom(Token{.access_token = "a", .expiry = expiry});
  EXPECT_EQ(stored.expiry, 1'700'000'000'123'456'789);
  EXPECT_EQ(stored.ToToken().expiry, expiry);
}

TEST(Token, AuthorizationValue) {
  struct Case {
    std::string type;
    std::string value;
  };
  const Case cases[] = {
      {"", "Bearer tok"},       {"bearer", "Bearer tok"}, {"BEARER", "Bearer tok"},
      {"BeArEr", "Bearer tok"}, {"MAC", "MAC tok"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((Token{.access_token = "tok", .token_type = c.type}.AuthorizationValue()), c.value)
        << c.type;
  }
}

}  // namespace
}  // namespace orvo::auth
