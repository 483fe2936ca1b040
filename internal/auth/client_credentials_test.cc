#include "internal/auth/client_credentials.h"

#include <gtest/gtest.h>

#include <thread>

#include "internal/error.h"
#include "internal/registry.h"
#include "testing/oauth/signin_peer.h"

namespace orvo::auth {
namespace {

using testing_support::SigninPeer;

TEST(ClientCredentialsTokenUrl, ByEnvironment) {
  Registry::Global().Set("signin-origin-production", std::string("https://prod.example"));
  Registry::Global().Set("signin-origin-staging", std::string("https://staging.example"));
  struct Case {
    std::string env;
    std::string configured;
    std::string url;
  };
  const Case cases[] = {
      {"production", "", "https://prod.example/oauth2/token"},
      {"Production", "", "https://staging.example/oauth2/token"},
      {"staging", "", "https://staging.example/oauth2/token"},
      {"local", "", "https://staging.example/oauth2/token"},
      {"", "", "https://staging.example/oauth2/token"},
      {"production", "http://127.0.0.1:9/t", "http://127.0.0.1:9/t"},
      {"local", "http://127.0.0.1:9/t", "http://127.0.0.1:9/t"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClientCredentialsTokenUrl(c.env, c.configured), c.url) << c.env << c.configured;
    EXPECT_EQ(NewClientCredentials(c.env, "id", "secret", c.configured)->token_url(), c.url);
  }
  Registry::Global().Reset();
}

class ClientCredentialsTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> flags = {}) {
    flags.insert(flags.end(), {"--client-id", "machine", "--client-secret", "right"});
    peer_ = std::make_unique<SigninPeer>(flags);
  }
  ClientCredentials Make(const std::string& secret) {
    return ClientCredentials("machine", secret, peer_->token_url(), [this] { return now_; });
  }
  size_t Fetches() { return peer_->Requests().size(); }

  std::unique_ptr<SigninPeer> peer_;
  Time now_ = Time(std::chrono::seconds(1'900'000'000));
};

TEST_F(ClientCredentialsTest, WrongSecretIsRefusedButCountsAsSignedIn) {
  Start();
  ClientCredentials sign_in = Make("wrong");
  EXPECT_TRUE(sign_in.IsAuthenticated());
  sign_in.Clear();
  EXPECT_EQ(Fetches(), 0u);
  try {
    sign_in.ReAuthenticate(std::stop_token());
    FAIL() << "accepted";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "oauth2: \"invalid_client\" \"unknown client or wrong secret\"");
    EXPECT_EQ(std::string(error.what()).find("wrong\""), std::string::npos);
  }
}

TEST_F(ClientCredentialsTest, GrantSendsTheClientsCredentials) {
  Start();
  Token token = Make("right").ReAuthenticate(std::stop_token());
  EXPECT_EQ(token.access_token, peer_->Answers().back()["answer"]["access_token"]);
  auto request = peer_->Requests().back();
  EXPECT_EQ(request["body"]["grant_type"], "client_credentials");
  EXPECT_EQ(request["authorization"], "Basic bWFjaGluZTpyaWdodA==");  // machine:right
}

TEST_F(ClientCredentialsTest, SourceFetchesOnFirstUseAndAfterExpiry) {
  Start();
  auto source = Make("right").TokenSource();
  EXPECT_EQ(Fetches(), 0u) << "no request until a token is asked for";
  std::string first = source->Current().access_token;
  EXPECT_EQ(source->Current().access_token, first);
  EXPECT_EQ(Fetches(), 1u);
  now_ += std::chrono::seconds(3600);
  source->Current();
  EXPECT_EQ(Fetches(), 2u);
}

TEST_F(ClientCredentialsTest, ConcurrentRequestsShareOneFetch) {
  Start();
  auto source = Make("right").TokenSource();
  std::vector<std::thread> callers;
  for (int i = 0; i < 8; ++i) callers.emplace_back([&] { source->Current(); });
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(Fetches(), 1u);
}

TEST_F(ClientCredentialsTest, FallsBackToFormFieldsAndRemembers) {
  Start({"--client-auth", "form"});
  ClientCredentials sign_in = Make("right");
  sign_in.ReAuthenticate(std::stop_token());
  sign_in.ReAuthenticate(std::stop_token());
  auto requests = peer_->Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_TRUE(requests[0]["authorization"].is_string());
  for (size_t i : {1, 2}) {
    EXPECT_TRUE(requests[i]["authorization"].is_null()) << i;
    EXPECT_EQ(requests[i]["body"]["client_id"], "machine");
    EXPECT_EQ(requests[i]["body"]["client_secret"], "right");
  }
}

}  // namespace
}  // namespace orvo::auth
