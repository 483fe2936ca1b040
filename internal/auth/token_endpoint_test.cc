#include "internal/auth/token_endpoint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "internal/auth/state_file.h"
#include "internal/error.h"
#include "testing/matchers/error_text.h"
#include "testing/net/raw_client.h"

namespace orvo::auth {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::ThrowsErrorText;

const Time kNow = Time(std::chrono::seconds(1'700'000'000));

std::string ErrorOf(const HttpAnswer& answer) {
  try {
    ParseTokenAnswer(answer, kNow);
  } catch (const Error& error) {
    return error.what();
  }
  return "";
}

TEST(ParseTokenAnswer, Refusals) {
  struct Case {
    HttpAnswer answer;
    std::string error;
  };
  const Case cases[] = {
      {{400, "Bad Request", R"({"error":"invalid_grant"})"}, R"(oauth2: "invalid_grant")"},
      {{401, "Unauthorized", R"({"error":"invalid_client","error_description":"wrong secret"})"},
       R"(oauth2: "invalid_client" "wrong secret")"},
      {{400, "", R"({"error":"x","error_description":"a\nb","error_uri":"https://e/x"})"},
       R"(oauth2: "x" "a\nb" "https://e/x")"},
      {{500, "Internal Server Error", "<html>secret-ish body</html>"},
       "oauth2: cannot fetch token: 500 Internal Server Error"},
      {{502, "", ""}, "oauth2: cannot fetch token: 502"},
      {{200, "OK", R"({"error":"slow_down"})"}, R"(oauth2: "slow_down")"},
      {{200, "OK", R"({"token_type":"bearer"})"}, "oauth2: server response missing access_token"},
      {{200, "OK", R"({"access_token":""})"}, "oauth2: server response missing access_token"},
      // The parser's message would quote the answer, which may hold a token.
      {{200, "OK", "access_token=tok-123&x"}, "oauth2: cannot parse the token endpoint's answer"},
      {{200, "OK", "[1,2]"}, "oauth2: cannot parse the token endpoint's answer"},
  };
  for (const Case& c : cases) {
    std::string error = ErrorOf(c.answer);
    EXPECT_EQ(error, c.error) << c.answer.body;
    EXPECT_EQ(error.find("tok-123"), std::string::npos);
  }
}

TEST(ParseTokenAnswer, RefusesTokensOutsidePrintableAscii) {
  struct Case {
    std::string key, value;  // the value as JSON text
    std::string named;       // as the error names the key
  };
  const Case cases[] = {
      // A noncharacter, which the file would change.
      {"access_token", R"("tok-123\ufdd0")", "an access_token"},
      {"access_token", R"("tok-123\uffff")", "an access_token"},
      {"access_token", R"("tok-123\u00e9")", "an access_token"},
      {"access_token", R"("tok-123\n")", "an access_token"},
      {"access_token", R"("tok-123\u007f")", "an access_token"},
      {"refresh_token", R"("tok-123\u001f")", "a refresh_token"},
      {"id_token", R"("tok-123\ud83f\udffe")", "an id_token"},  // U+1FFFE
      {"id_token", R"("tok-123\ud83d\ude00")", "an id_token"},
  };
  for (const Case& c : cases) {
    std::string body;
    for (const char* key : {"access_token", "refresh_token", "id_token"}) {
      body += (body.empty() ? "{\"" : ",\"") + std::string(key) + "\":";
      body += key == c.key ? c.value : "\"t\"";
    }
    body += "}";
    std::string error = ErrorOf({200, "OK", body});
    EXPECT_EQ(error,
              "oauth2: server response has " + c.named + " with characters outside printable ASCII")
        << body;
    EXPECT_EQ(error.find("tok-123"), std::string::npos);
  }
  // The whole printable range is a token, and so is what holds no string: an ID token of another
  // type is the sign-in's to refuse.
  std::string all;
  for (char c = 0x20; c <= 0x7e; ++c) all += c;
  const nlohmann::json body = {{"access_token", all}, {"refresh_token", all}, {"id_token", 5}};
  EXPECT_EQ(ParseTokenAnswer({200, "OK", body.dump()}, kNow).access_token, all);
}

TEST(ParseTokenAnswer, Tokens) {
  struct Case {
    std::string body;
    std::optional<Time> expiry;
    std::string type;
    std::string refresh;
  };
  const Case cases[] = {
      {R"({"access_token":"a","token_type":"Bearer","expires_in":3600,"refresh_token":"r"})",
       kNow + std::chrono::seconds(3600), "Bearer", "r"},
      {R"({"access_token":"a","expires_in":"60"})", kNow + std::chrono::seconds(60), "", ""},
      {R"({"access_token":"a"})", std::nullopt, "", ""},
      {R"({"access_token":"a","expires_in":0})", std::nullopt, "", ""},
      {R"({"access_token":"a","expires_in":"soon"})", std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    Token token = ParseTokenAnswer({200, "OK", c.body}, kNow);
    EXPECT_EQ(token.access_token, "a") << c.body;
    EXPECT_EQ(token.expiry, c.expiry) << c.body;
    EXPECT_EQ(token.token_type, c.type) << c.body;
    EXPECT_EQ(token.refresh_token, c.refresh) << c.body;
  }
}

// Stored as 64-bit nanoseconds since the epoch, an expiry cannot lie past 2262; a longer lifetime
// is clamped to a hundred years, never wrapped around into the past.
TEST(ParseTokenAnswer, ExpiryIsClamped) {
  const std::chrono::seconds kHundredYears(100LL * 365 * 24 * 3600);
  struct Case {
    std::string expires_in;
    std::optional<std::chrono::seconds> ahead;
  };
  const Case cases[] = {
      {"0.5", std::nullopt},
      {"1", std::chrono::seconds(1)},
      {"3600.9", std::chrono::seconds(3600)},
      {"3153600000", kHundredYears},
      {"3153600001", kHundredYears},
      {"7.4e9", kHundredYears},
      {"7.5e9", kHundredYears},
      {"9.9e11", kHundredYears},
      {"1e12", kHundredYears},
      {"1e300", kHundredYears},
      {"\"8e9\"", kHundredYears},
      {"-5", std::nullopt},
  };
  for (const Case& c : cases) {
    Token token = ParseTokenAnswer(
        {200, "OK", R"({"access_token":"a","expires_in":)" + c.expires_in + "}"}, kNow);
    if (!c.ahead) {
      EXPECT_EQ(token.expiry, std::nullopt) << c.expires_in;
      continue;
    }
    ASSERT_TRUE(token.expiry.has_value()) << c.expires_in;
    EXPECT_EQ(*token.expiry, kNow + *c.ahead) << c.expires_in;
    EXPECT_TRUE(token.Valid(kNow + std::chrono::hours(1)) == (*c.ahead > std::chrono::hours(1)))
        << c.expires_in;
    StoredToken stored;
    stored.SetFrom(token);
    EXPECT_EQ(stored.ToToken().expiry, token.expiry) << c.expires_in << ": survives the file";
  }
  // A clock near the end of its range: the expiry stops there.
  const Time late = Time::max() - std::chrono::hours(1);
  Token token = ParseTokenAnswer({200, "OK", R"({"access_token":"a","expires_in":1e9})"}, late);
  EXPECT_GE(*token.expiry, late);
}

TEST(ParseTokenAnswer, KeepsTheWholeAnswer) {
  Token token = ParseTokenAnswer({200, "OK", R"({"access_token":"a","id_token":"i"})"}, kNow);
  EXPECT_EQ(token.IdToken(), "i");
}

TEST(FormEncoding, EscapesLikeAQuery) {
  EXPECT_EQ(QueryEscape("http://localhost:15676"), "http%3A%2F%2Flocalhost%3A15676");
  EXPECT_EQ(QueryEscape("a b+c~d-e_f.g"), "a+b%2Bc~d-e_f.g");
  EXPECT_EQ(QueryEscape("\xc3\xa9"), "%C3%A9");
  EXPECT_EQ(EncodeForm({{"grant_type", "refresh_token"}, {"refresh_token", "a&b=c"}}),
            "grant_type=refresh_token&refresh_token=a%26b%3Dc");
}

TEST(FormEncoding, ParsesAQuery) {
  auto query = ParseQuery(
      "code=a%2Bb&state=s&error_description=User+declined&code=second&"
      "empty=&bare&bad=%zz%4");
  EXPECT_EQ(query["code"], "a+b") << "the first value";
  EXPECT_EQ(query["state"], "s");
  EXPECT_EQ(query["error_description"], "User declined");
  EXPECT_EQ(query.count("empty"), 1u);
  EXPECT_EQ(query["empty"], "");
  EXPECT_EQ(query.count("bare"), 1u);
  EXPECT_EQ(query["bad"], "%zz%4");
  EXPECT_TRUE(ParseQuery("").empty());
}

TEST(TokenEndpoint, TransportFailureNamesTheUrl) {
  // Port 1 on loopback: nothing listens there.
  TokenEndpoint endpoint("http://127.0.0.1:1/oauth2/token", "client", "s3cret");
  EXPECT_THAT([&] { endpoint.ClientCredentials(); },
              ThrowsErrorText(::testing::AllOf(
                  ::testing::StartsWith("Post \"http://127.0.0.1:1/oauth2/token\": "),
                  ::testing::Not(::testing::HasSubstr("s3cret")))));
}

// The password of a token URL never shows; plain http goes to loopback hosts only, as the form
// carries the client secret.
TEST(TokenEndpoint, TokenUrlSecretsAndPlainHttp) {
  struct Case {
    std::string url;
    std::string error;
  };
  const Case cases[] = {
      {"http://user:pa55@127.0.0.1:1/oauth2/token",
       "Post \"http://user:xxxxx@127.0.0.1:1/oauth2/token\": "},
      {"http://user:pa55@[::1]:1/oauth2/token",
       "Post \"http://user:xxxxx@[::1]:1/oauth2/token\": "},
      {"http://localhost:1/oauth2/token", "Post \"http://localhost:1/oauth2/token\": "},
      {"http://user:pa55@signin.example/oauth2/token",
       "refusing plain http to the token URL \"http://user:xxxxx@signin.example/oauth2/token\": "
       "use https (plain http is for loopback hosts only)"},
      {"HTTP://10.0.0.1/oauth2/token",
       "refusing plain http to the token URL \"HTTP://10.0.0.1/oauth2/token\": use https (plain "
       "http is for loopback hosts only)"},
      {"https://user:pa55@127.0.0.1:1/oauth2/token",
       "Post \"https://user:xxxxx@127.0.0.1:1/oauth2/token\": "},
  };
  for (const Case& c : cases) {
    TokenEndpoint endpoint(c.url, "client", "s3cret");
    EXPECT_THAT([&] { endpoint.ClientCredentials(); },
                ThrowsErrorText(::testing::AllOf(::testing::StartsWith(c.error),
                                                 Not(HasSubstr("pa55")), Not(HasSubstr("s3cret")))))
        << c.url;
  }
}

// A listener that takes connections and never answers: without a limit the post waits for ever.
TEST(TokenEndpoint, SilentEndpointTimesOut) {
  testing_support::PortHolder silent(AF_INET, 0);
  ASSERT_TRUE(silent.listening());
  const std::string url = "http://127.0.0.1:" + std::to_string(silent.BoundPort()) + "/token";
  TokenEndpoint endpoint(url, "client", "s3cret", SystemNow,
                         {.connect_seconds = 1, .total_seconds = 1});
  for (const auto& grant : {std::function<void()>([&] { endpoint.ClientCredentials(); }),
                            std::function<void()>([&] { endpoint.Refresh("r"); })}) {
    EXPECT_THAT(grant, ThrowsErrorText(::testing::AllOf(
                           ::testing::StartsWith("Post \"" + url + "\": "),
                           HasSubstr("timed out after 1"), Not(HasSubstr("s3cret")))));
  }
}

}  // namespace
}  // namespace orvo::auth
