/*
 * Tests IsIDTokenValid and GetIDToken against tokens signed by a TestKeySet, whose issuer serves
 * its key set over HTTPS under a test CA that only `keys.Options()` trusts. The parameterised
 * suite signs one token per Case and compares the boolean result or the whole error text. The
 * plain tests cover spliced and malformed tokens, keys of other types, the key set being fetched
 * on every call, and its size bound. The last two tests check when GetIDToken keeps the stored
 * token and when it calls the browser sign-in.
 */
#include "internal/identity/id_token.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "internal/error.h"
#include "internal/identity/key_set.h"
#include "testing/keyset/test_key_set.h"
#include "testing/matchers/error_text.h"

namespace orvo::identity {
namespace {

using ::orvo::testing_support::ThrowsErrorText;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

using nlohmann::json;

// Whole seconds since the epoch, the unit of "exp" and "nbf". kLater reads it once when the test
// binary loads, so its "exp" lies an hour after that.
int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// One signed token and its expected outcome. `valid` is checked only when `error` is empty, and
// `error` only when the call throws.
struct Case {
  const char* name;
  json header;
  json claims;
  bool valid;
  std::optional<std::string> error;  // the whole text, when the check fails
};

// Names the case in test listings instead of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class IsIDTokenValidTest : public ::testing::TestWithParam<Case> {
 protected:
  // A function-local static, so every parameterised case signs with and fetches from one key set
  // instead of starting a fresh one per case.
  static testing_support::TestKeySet& Keys() {
    static testing_support::TestKeySet keys;
    return keys;
  }
};

TEST_P(IsIDTokenValidTest, JudgesTheToken) {
  const Case& c = GetParam();
  std::string token = Keys().Sign(c.header, c.claims);
  try {
    // "expired" comes back as false without an exception, while "not_yet_valid" and every other
    // failure throw, so both outcomes are checked.
    EXPECT_EQ(IsIDTokenValid({}, token, Keys().issuer(), Keys().Options()), c.valid);
    // gtest builds the streamed message only when this expectation fails, which happens only when
    // `c.error` holds text, so the dereference always has a value.
    EXPECT_FALSE(c.error) << "no error, expected " << *c.error;
  } catch (const Error& e) {
    // ASSERT stops the case here, so an unexpected exception is reported with its text and not
    // then compared with an empty optional.
    ASSERT_TRUE(c.error) << e.what();
    EXPECT_EQ(e.what(), *c.error);
  }
}

const json kGood = {{"alg", "RS256"}, {"kid", "key-1"}, {"typ", "JWT"}};
// Carries no "nbf", so the tokens built from it are valid as soon as they are signed.
const json kLater = {{"exp", Now() + 3600}, {"sub", "user"}};

INSTANTIATE_TEST_SUITE_P(
    Cases, IsIDTokenValidTest,
    ::testing::Values(
        Case{"good_rs256", kGood, kLater, true, {}},
        Case{"good_rs384", {{"alg", "RS384"}, {"kid", "key-1"}}, kLater, true, {}},
        Case{"good_rs512", {{"alg", "RS512"}, {"kid", "key-1"}}, kLater, true, {}},
        Case{"no_exp_passes", kGood, {{"sub", "user"}}, true, {}},
        Case{"other_claims_unchecked",
             kGood,
             {{"exp", Now() + 60}, {"iss", "elsewhere"}, {"aud", "nobody"}, {"iat", Now() + 999}},
             true,
             {}},
        Case{"expired", kGood, {{"exp", Now() - 5}}, false, {}},
        Case{"not_yet_valid",
             kGood,
             {{"nbf", Now() + 3600}},
             false,
             "parsing token: token is not valid yet"},
        Case{"hs256",
             {{"alg", "HS256"}, {"kid", "key-1"}},
             kLater,
             false,
             "parsing token: expected token algorithm 'RS256' but got 'HS256'"},
        Case{"ps256",
             {{"alg", "PS256"}, {"kid", "key-1"}},
             kLater,
             false,
             "parsing token: expected token algorithm 'RS256' but got 'PS256'"},
        Case{"none",
             {{"alg", "none"}, {"kid", "key-1"}},
             kLater,
             false,
             "parsing token: expected token algorithm 'RS256' but got 'none'"},
        // Another type is shown as an excerpt of its JSON.
        Case{"alg_list",
             {{"alg", json(std::vector<int>(50, 1000))}, {"kid", "key-1"}},
             kLater,
             false,
             "parsing token: expected token algorithm 'RS256' but got "
             "'[1000,1000,1000,1000,1000,1000,1000,1000...'"},
        Case{"alg_missing",
             {{"kid", "key-1"}},
             kLater,
             false,
             "parsing token: expected token algorithm 'RS256' but got '<nil>'"},
        Case{"missing_kid",
             {{"alg", "RS256"}},
             kLater,
             false,
             "parsing token: no key ID key 'kid' found in token header"},
        Case{"kid_not_string",
             {{"alg", "RS256"}, {"kid", 7}},
             kLater,
             false,
             "parsing token: found key ID, but value is not a string"},
        Case{"unknown_kid",
             {{"alg", "RS256"}, {"kid", "key-9"}},
             kLater,
             false,
             "parsing token: unable to find key ID: key-9"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IsIDTokenValid, RejectsAlteredAndMalformedTokens) {
  testing_support::TestKeySet keys;
  std::string good = keys.Sign(kGood, kLater);
  // The same header as `good` and different claims, so only the signature part tells the two
  // tokens apart.
  std::string other_claims = keys.Sign(kGood, {{"exp", Now() + 3600}, {"sub", "admin"}});
  // The claims of one token with the signature of another.
  std::string spliced =
      other_claims.substr(0, other_claims.rfind('.')) + good.substr(good.rfind('.'));
  // Each case fails in a different place: the splice at the signature check, "abc" with no dot,
  // "a.b.c.d" with one dot too many, then a header that is not base64url, then claims that are not
  // a JSON object.
  struct {
    std::string token;
    std::string error;
  } cases[] = {
      {spliced, "parsing token: token signature is invalid: verification error"},
      {"abc", "parsing token: token is malformed: token contains an invalid number of segments"},
      {"a.b.c.d",
       "parsing token: token is malformed: token contains an invalid number of segments"},
      {"!!.e30.", "parsing token: token is malformed: could not base64 decode header"},
      {"e30.bm90IGpzb24.", "parsing token: token is malformed: could not JSON decode claim"},
  };
  for (const auto& c : cases) {
    EXPECT_THAT([&] { IsIDTokenValid({}, c.token, keys.issuer(), keys.Options()); },
                ThrowsErrorText(c.error));
  }
}

// Keeps the key's modulus and exponent and changes only "kty". FindKey gives null for anything but
// the string "RSA", and the signature check then reports the key type.
TEST(IsIDTokenValid, KeyOfAnotherTypeFailsTheSignature) {
  testing_support::TestKeySet keys;
  const std::string token = keys.Sign(kGood, kLater);
  // The key's own modulus and exponent under a type that is not "RSA", in any JSON type.
  for (const nlohmann::json& type : {nlohmann::json("EC"), nlohmann::json(5), nlohmann::json(),
                                     nlohmann::json::array({"RSA"}), nlohmann::json("rsa")}) {
    nlohmann::json set = keys.key_set();
    set["keys"][0]["kty"] = type;
    keys.SetKeySet(set);
    EXPECT_THAT(
        [&] { IsIDTokenValid({}, token, keys.issuer(), keys.Options()); },
        ThrowsErrorText("parsing token: token signature is invalid: key is of invalid type"))
        << type.dump();
  }
  // A key with no "kty" at all fails the same way as one whose "kty" is of another type.
  nlohmann::json untyped = keys.key_set();
  untyped["keys"][0].erase("kty");
  keys.SetKeySet(untyped);
  EXPECT_THAT([&] { IsIDTokenValid({}, token, keys.issuer(), keys.Options()); },
              ThrowsErrorText("parsing token: token signature is invalid: key is of invalid type"));
}

// Two checks in a row count two fetches, so no key set is cached between calls. The third call
// uses the default HttpsOptions, whose TLS handshake fails before the server counts a request, so
// the count stays at 2. Its error text must not contain the token.
TEST(IsIDTokenValid, FetchesTheKeySetEveryTimeOverTrustedHttpsOnly) {
  testing_support::TestKeySet keys;
  std::string token = keys.Sign(kGood, kLater);
  EXPECT_TRUE(IsIDTokenValid({}, token, keys.issuer(), keys.Options()));
  EXPECT_TRUE(IsIDTokenValid({}, token, keys.issuer(), keys.Options()));
  EXPECT_EQ(keys.fetches(), 2);
  // The system store does not know the test CA.
  EXPECT_THAT([&] { IsIDTokenValid({}, token, keys.issuer()); },
              ThrowsErrorText(AllOf(StartsWith("parsing token: fetching jwk set: GET https://"),
                                    Not(HasSubstr(token)))));
  EXPECT_EQ(keys.fetches(), 2);
}

TEST(IsIDTokenValid, ReadsNoKeySetLongerThanItsBound) {
  testing_support::TestKeySet keys;
  const std::string token = keys.Sign(kGood, kLater);
  nlohmann::json padded = keys.key_set();
  padded["padding"] = "";
  // The dump size with an empty padding string. Each 'x' added needs no escaping and grows the
  // dump by one byte, so the padded body is exactly `c.bytes` long.
  const size_t bare = padded.dump().size();
  struct {
    size_t bytes;
    bool read;
  } cases[] = {{kMaxKeySetBytes, true}, {kMaxKeySetBytes + 1, false}, {8 * kMaxKeySetBytes, false}};
  for (const auto& c : cases) {
    // `bare` must not exceed `c.bytes` for this subtraction. The key set is far smaller than
    // kMaxKeySetBytes.
    padded["padding"] = std::string(c.bytes - bare, 'x');
    keys.SetKeySet(padded);
    if (c.read) {
      EXPECT_TRUE(IsIDTokenValid({}, token, keys.issuer(), keys.Options())) << c.bytes;
    } else {
      EXPECT_THAT([&] { IsIDTokenValid({}, token, keys.issuer(), keys.Options()); },
                  ThrowsErrorText(AllOf(StartsWith("parsing token: fetching jwk set: GET https://"),
                                        HasSubstr("answer body larger than 1048576 bytes"))))
          << c.bytes;
    }
  }
}

TEST(GetIDToken, UsesTheStoredTokenOnlyWhenValid) {
  testing_support::TestKeySet keys;
  std::string valid = keys.Sign(kGood, kLater);
  // Expired by one second, so IsIDTokenValid returns false and does not throw, which makes
  // GetIDToken sign in again.
  std::string expired = keys.Sign(kGood, {{"exp", Now() - 1}});
  // Its "kid" is not in the set, so validation throws. GetIDToken passes that error on with its
  // prefix and does not sign in.
  std::string unknown = keys.Sign({{"alg", "RS256"}, {"kid", "gone"}}, kLater);
  struct {
    const char* name;
    std::string stored;
    std::string result;  // or the error text
    int sign_ins;
  } cases[] = {
      {"valid", valid, valid, 0},
      {"none_stored", "", "fresh", 1},
      {"expired", expired, "fresh", 1},
      {"unknown_kid", unknown, "id token validation: parsing token: unable to find key ID: gone",
       0},
  };
  for (const auto& c : cases) {
    int sign_ins = 0;
    // Both callbacks capture `c` and `sign_ins` by reference, so each case counts only its own
    // sign-ins.
    BrowserSignIn sign_in{[&] { return c.stored; },
                          [&](std::stop_token) {
                            ++sign_ins;
                            return std::string("fresh");
                          }};
    std::string result;
    try {
      result = GetIDToken({}, sign_in, keys.issuer(), keys.Options());
    } catch (const Error& e) {
      result = e.what();
    }
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(sign_ins, c.sign_ins) << c.name;
  }
}

TEST(GetIDToken, WrapsAFailedSignIn) {
  BrowserSignIn sign_in{[] { return std::string(); },
                        [](std::stop_token) -> std::string { throw Error("context canceled"); }};
  // The expected text names only the sign-in's failure, so an empty stored token goes to the
  // sign-in without an error from the unreachable issuer.
  EXPECT_THAT([&] { GetIDToken({}, sign_in, "127.0.0.1:1/pool"); },
              ThrowsErrorText("re-authentication: context canceled"));
}

}  // namespace
}  // namespace orvo::identity
