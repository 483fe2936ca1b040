// The browser sign-in against the sign-in peer, with a fixed clock. The callback listens on its
// real port, 15676, so these tests hold a CTest resource lock.
#include "internal/auth/oauth.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "internal/auth/form_post.h"
#include "internal/auth/pkce.h"
#include "internal/output/colored_line.h"
#include "testing/matchers/error_text.h"
#include "testing/net/raw_client.h"
#include "testing/oauth/signin_peer.h"

namespace orvo::auth {
namespace {

using ::orvo::testing_support::ThrowsErrorText;

namespace fs = std::filesystem;
using std::chrono::seconds;
using testing_support::ReadJsonLines;
using testing_support::ScratchDir;
using testing_support::SigninPeer;

// A fixed start for the injected clock; tests move now_ forward from it to expire tokens.
const Time kStart = Time(seconds(1'900'000'000));

std::map<std::string, std::string> QueryOf(const std::string& url) {
  // Parses everything after the first '?'. With no '?', find gives npos and npos + 1 wraps to 0,
  // so the whole string is parsed.
  return ParseQuery(std::string_view(url).substr(url.find('?') + 1));
}

// Expiries in the state file are nanosecond counts since the epoch, so expected values are
// converted with this.
int64_t Nanos(Time time) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

class OAuthTest : public ::testing::Test {
 protected:
  // Creates the nested state directory, so writing the file has a parent to write into.
  OAuthTest() { fs::create_directories(state_file_.parent_path()); }

  void StartPeer(const std::vector<std::string>& flags = {}) {
    peer_ = std::make_unique<SigninPeer>(flags);
  }

  // The sign-in; the browser is the fake one, or `browser` when given.
  std::unique_ptr<OAuth> Make(std::function<void(const std::string&)> browser = nullptr) {
    OAuth::Options options;
    options.out = &out_;
    options.state_file = state_file_;
    options.client_id = "test-client";
    // Tests that start no peer only construct the object and query its state, so this origin is
    // never contacted.
    options.origin = peer_ ? peer_->origin() : "http://127.0.0.1:1";
    // The clock reads now_ on each call, so moving now_ later also moves time for objects and
    // sources already made.
    options.clock = [this] { return now_; };
    options.open_browser = browser ? browser : [this](const std::string& url) { Browse(url); };
    return std::make_unique<OAuth>(options);
  }

  // Runs the fake browser on `url` to its end.
  void Browse(const std::string& url, const std::string& mode = "follow") {
    // The fake xdg-open records each visit as a JSON line in browser.jsonl and acts according to
    // the mode given.
    testing_support::RunProgram({testing_support::FakeBrowserDir() + "/xdg-open", url},
                                {.env = {{"FAKE_BROWSER_LOG", (dir_ / "browser.jsonl").string()},
                                         {"FAKE_BROWSER_MODE", mode}}});
  }

  // Writes and reads the file through the same state-file functions OAuth uses, without going
  // through an OAuth object.
  void Store(const StoredToken& values) { WriteStateFile(state_file_, values); }
  StoredToken Stored() { return ReadStateFile(state_file_); }
  std::string FileText() {
    std::ifstream in(state_file_);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Picks the peer's token-endpoint requests of one grant type, to count refreshes and code
  // exchanges.
  std::vector<nlohmann::json> TokenRequests(const std::string& grant) {
    std::vector<nlohmann::json> found;
    for (auto& request : peer_->Requests()) {
      if (request["path"] == "/token" && request["body"]["grant_type"] == grant) {
        found.push_back(request);
      }
    }
    return found;
  }

  ScratchDir dir_;
  fs::path state_file_ = dir_ / "state/orvo/auth_v2.yml";
  std::ostringstream out_;
  Time now_ = kStart;
  std::unique_ptr<SigninPeer> peer_;
};

// A missing file gets the defaults as sorted keys, empty tokens and zero expiry, with owner-only
// read and write permissions, and is not authenticated.
TEST_F(OAuthTest, FirstUseWritesTheDefaults) {
  auto oauth = Make();
  EXPECT_EQ(FileText(),
            "access_token: \"\"\nexpiry: 0\nid_token: \"\"\nopen_browser: false\n"
            "refresh_token: \"\"\n");
  EXPECT_FALSE(oauth->IsAuthenticated());
  EXPECT_EQ(fs::status(state_file_).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(OAuthTest, IsAuthenticatedByTheValidityRule) {
  struct Case {
    std::string access_token;
    int64_t expiry;
    bool authenticated;
  };
  // Validity needs a non-empty access token and an expiry far enough ahead. At kStart, a token 5 s
  // from expiry counts as invalid and one 11 s away as valid, and expiry 0 is invalid.
  const Case cases[] = {
      {"a", 0, false},
      {"a", Nanos(kStart + seconds(5)), false},
      {"a", Nanos(kStart + seconds(11)), true},
      {"", Nanos(kStart + seconds(3600)), false},
  };
  for (const Case& c : cases) {
    // Each case rewrites the file and builds a new OAuth, since an object reads the file only in
    // its constructor.
    Store({.access_token = c.access_token, .refresh_token = "r", .expiry = c.expiry});
    EXPECT_EQ(Make()->IsAuthenticated(), c.authenticated) << c.access_token << " " << c.expiry;
  }
}

TEST_F(OAuthTest, ValidStoredTokenNeedsNoRequest) {
  StartPeer();
  Store({.access_token = "stored", .refresh_token = "r", .expiry = Nanos(kStart + seconds(60))});
  auto source = Make()->TokenSource();
  EXPECT_EQ(source->Current().access_token, "stored");
  EXPECT_TRUE(peer_->Requests().empty());
  EXPECT_EQ(out_.str(), "");
}

TEST_F(OAuthTest, ExpiredTokenIsRefreshedAndStored) {
  StartPeer();
  // With no expiry given, the stored token is expired, so the refresh runs inside TokenSource
  // itself.
  Store({.access_token = "old", .refresh_token = "stored-refresh", .id_token = "old-id"});
  auto source = Make()->TokenSource();
  auto requests = TokenRequests("refresh_token");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["body"]["refresh_token"], "stored-refresh");
  EXPECT_EQ(requests[0]["authorization"], "Basic dGVzdC1jbGllbnQ6");  // "test-client:"
  nlohmann::json answer = peer_->Answers().back()["answer"];
  StoredToken stored = Stored();
  EXPECT_EQ(stored.access_token, answer["access_token"]);
  EXPECT_EQ(stored.refresh_token, answer["refresh_token"]) << "the rotated refresh token";
  EXPECT_EQ(stored.id_token, answer["id_token"]);
  // The expiry is the fixed clock plus expires_in, so the stored value can be compared exactly.
  EXPECT_EQ(stored.expiry, Nanos(kStart + seconds(answer["expires_in"].get<int>())));
  EXPECT_EQ(source->Current().access_token, answer["access_token"]);
  EXPECT_EQ(out_.str(), "") << "no prompt";
  EXPECT_FALSE(fs::exists(dir_ / "browser.jsonl")) << "no browser";
}

TEST_F(OAuthTest, RefusedRefreshFallsBackToTheBrowser) {
  StartPeer({"--refuse-refresh"});
  Store({.access_token = "old", .refresh_token = "stale"});
  auto source = Make()->TokenSource();
  // The failure line is followed by a blank line, because the browser step's output starts with
  // its own newline.
  EXPECT_EQ(out_.str().rfind("Authentication with refresh token failed: oauth2: "
                             "\"invalid_grant\" \"refresh token expired\"\n\n",
                             0),
            0u)
      << out_.str();
  EXPECT_NE(out_.str().find("Authentication successful."), std::string::npos);
  EXPECT_EQ(source->Current().access_token, Stored().access_token);
  EXPECT_EQ(TokenRequests("authorization_code").size(), 1u);
}

TEST_F(OAuthTest, RefreshAnswerWithoutIdTokenIsUsedButNotSaved) {
  StartPeer({"--refresh-without-id-token"});
  Store({.access_token = "old", .refresh_token = "r", .id_token = "old-id"});
  std::string before = FileText();
  auto source = Make()->TokenSource();
  // The save fails because the answer lacks an id token; TokenSource prints this instead of
  // throwing, and the file keeps its earlier text.
  EXPECT_EQ(out_.str(), "saving access token failed: id token is not a string\n");
  EXPECT_EQ(source->Current().access_token, peer_->Answers().back()["answer"]["access_token"]);
  EXPECT_EQ(FileText(), before);
}

TEST_F(OAuthTest, TokenWithoutExpiryNeverExpiresInItsSourceButIsStoredExpired) {
  StartPeer({"--no-expiry"});
  Store({.access_token = "old", .refresh_token = "r"});
  // The source keeps an expiry-less token current across ten years of clock with no second
  // refresh, yet the file records a negative expiry, so a new object reading it is not
  // authenticated.
  auto source = Make()->TokenSource();
  std::string token = source->Current().access_token;
  now_ += std::chrono::hours(24 * 365 * 10);
  EXPECT_EQ(source->Current().access_token, token);
  EXPECT_EQ(TokenRequests("refresh_token").size(), 1u);
  EXPECT_LT(Stored().expiry, 0);
  now_ = kStart;
  EXPECT_FALSE(Make()->IsAuthenticated());
}

TEST_F(OAuthTest, SourcesWriteTheirRefreshesBackAndShareThem) {
  StartPeer();
  Store({.access_token = "a0", .refresh_token = "r0", .expiry = Nanos(kStart + seconds(60))});
  auto oauth = Make();
  // The second source is made before any refresh, yet later it takes what the first stored; its
  // own refresh then spends the rotated token, not r0.
  auto first = oauth->TokenSource();
  auto second = oauth->TokenSource();
  EXPECT_EQ(first->Current().access_token, "a0");

  // 120 s past kStart, the a0 token that expired at 60 s is no longer valid.
  now_ += seconds(120);
  std::string refreshed = first->Current().access_token;
  auto requests = TokenRequests("refresh_token");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["body"]["refresh_token"], "r0");
  std::string rotated = Stored().refresh_token;
  EXPECT_NE(rotated, "r0");
  EXPECT_EQ(Stored().access_token, refreshed);
  EXPECT_EQ(second->Current().access_token, refreshed) << "takes the stored token";
  EXPECT_EQ(TokenRequests("refresh_token").size(), 1u);

  // Moves the clock past the refreshed token's expiry, so the second source must refresh.
  now_ += seconds(7200);
  second->Current();
  requests = TokenRequests("refresh_token");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1]["body"]["refresh_token"], rotated) << "the rotated token, not r0";
}

TEST_F(OAuthTest, ConcurrentCallsShareOneRefresh) {
  StartPeer();
  Store({.access_token = "a0", .refresh_token = "r0", .expiry = Nanos(kStart + seconds(60))});
  // Eight threads call Current on one expired source at once; the peer sees a single refresh and
  // every thread gets the same access token.
  auto source = Make()->TokenSource();
  now_ += seconds(120);
  std::vector<std::thread> callers;
  std::vector<std::string> tokens(8);
  for (size_t i = 0; i < tokens.size(); ++i) {
    callers.emplace_back([&, i] { tokens[i] = source->Current().access_token; });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(TokenRequests("refresh_token").size(), 1u);
  for (const auto& token : tokens) EXPECT_EQ(token, tokens[0]);
}

TEST_F(OAuthTest, BrowserFlow) {
  // Checks the printed lines and each authorisation URL parameter. It also checks that the
  // exchanged verifier hashes to the sent challenge, the browser's last page, and that the token
  // is stored and valid.
  StartPeer();
  std::string opened;
  auto oauth = Make([&](const std::string& url) {
    opened = url;
    Browse(url, "noise");
  });
  Token token = oauth->ReAuthenticate(std::stop_token());

  const std::string prefix = peer_->origin() + "/oauth2/authorize?";
  ASSERT_EQ(opened.rfind(prefix, 0), 0u) << opened;
  EXPECT_EQ(out_.str(), "\n" +
                            output::Colored(output::kBlue, "Visit the URL for the auth dialog:") +
                            "\n" + opened + "\n\n" +
                            output::Colored(output::kGreen, "Authentication successful.") + "\n");
  auto query = QueryOf(opened);
  EXPECT_EQ(query["response_type"], "code");
  EXPECT_EQ(query["client_id"], "test-client");
  EXPECT_EQ(query["redirect_uri"], "http://localhost:15676");
  EXPECT_EQ(query["scope"], "openid");
  EXPECT_EQ(query["access_type"], "offline");
  EXPECT_EQ(query["code_challenge_method"], "S256");
  EXPECT_GE(query["state"].size(), 32u);

  auto exchanges = TokenRequests("authorization_code");
  ASSERT_EQ(exchanges.size(), 1u);
  const nlohmann::json& body = exchanges[0]["body"];
  EXPECT_EQ(body["redirect_uri"], "http://localhost:15676");
  // Ties the exchange to this sign-in: the verifier sent to the token endpoint must hash to the
  // challenge that went out in the URL.
  EXPECT_EQ(CodeChallenge(body["code_verifier"]), query["code_challenge"]);

  auto visits = ReadJsonLines(dir_ / "browser.jsonl");
  ASSERT_FALSE(visits.empty());
  EXPECT_EQ(visits.back()["length"], 1383);
  EXPECT_EQ(visits.back()["title"], "Authentication Successful");

  nlohmann::json answer = peer_->Answers().back()["answer"];
  EXPECT_EQ(token.access_token, answer["access_token"]);
  EXPECT_FALSE(token.IdToken().empty());
  StoredToken stored = Stored();
  EXPECT_EQ(stored.access_token, answer["access_token"]);
  EXPECT_EQ(stored.refresh_token, answer["refresh_token"]);
  EXPECT_EQ(stored.id_token, answer["id_token"]);
  EXPECT_TRUE(oauth->IsAuthenticated());
}

TEST_F(OAuthTest, ErrorRedirectEndsTheSignIn) {
  // The peer redirects back with an error; ReAuthenticate throws its error and description, the
  // browser shows a failure page, and the file is left as it was.
  StartPeer({"--authorize-error", "access_denied"});
  auto oauth = Make();
  std::string before = FileText();
  EXPECT_THAT(
      [&] { oauth->ReAuthenticate(std::stop_token()); },
      ThrowsErrorText("authorization failed: access_denied: The user declined the sign-in"));
  EXPECT_EQ(ReadJsonLines(dir_ / "browser.jsonl").back()["title"], "Authentication Failed");
  EXPECT_EQ(FileText(), before);
  EXPECT_EQ(out_.str().find("Authentication successful."), std::string::npos);
}

TEST_F(OAuthTest, EmptyCodeFailsTheExchange) {
  StartPeer();
  // Calls the callback directly with the right state and an empty code; the empty code is still
  // exchanged, and the peer's refusal surfaces under the "authentication failed" label.
  auto oauth = Make([](const std::string& url) {
    httplib::Client callback("127.0.0.1", OAuth::kCallbackPort);
    callback.Get(("/?code=&state=" + QueryOf(url)["state"]).c_str());
  });
  EXPECT_THAT(
      [&] { oauth->ReAuthenticate(std::stop_token()); },
      ThrowsErrorText(
          "authentication failed: oauth2: \"invalid_grant\" \"unknown authorization code\""));
}

TEST_F(OAuthTest, SecondCodeIsDropped) {
  StartPeer();
  // The fake browser delivers the redirect twice, yet only one code exchange reaches the peer.
  auto oauth = Make([this](const std::string& url) { Browse(url, "twice"); });
  oauth->ReAuthenticate(std::stop_token());
  EXPECT_EQ(TokenRequests("authorization_code").size(), 1u);
}

TEST_F(OAuthTest, CancelledWhileWaiting) {
  StartPeer();
  std::stop_source stop;
  // The browser callback requests the stop, so the wait ends as "context canceled" and the file
  // stays untouched.
  auto oauth = Make([&](const std::string&) { stop.request_stop(); });
  std::string before = FileText();
  EXPECT_THAT([&] { oauth->ReAuthenticate(stop.get_token()); },
              ThrowsErrorText("context canceled"));
  EXPECT_EQ(FileText(), before);
}

// A browser may take `localhost` for [::1]: the redirect arriving there ends the sign-in too.
TEST_F(OAuthTest, RedirectArrivingOnIpv6) {
  if (!testing_support::HasIpv6Loopback())
    GTEST_SKIP() << "this machine has no IPv6 loopback address";
  StartPeer();
  // Follows the authorise request by hand to read the Location redirect. It then sends the
  // callback over an IPv6 socket, as a browser resolving localhost to [::1] would.
  auto oauth = Make([this](const std::string& url) {
    httplib::Client domain(peer_->origin());
    auto answer = domain.Get(url.substr(peer_->origin().size()));
    ASSERT_TRUE(answer);
    std::string location = answer->get_header_value("Location");
    ASSERT_EQ(location.rfind("http://localhost:15676", 0), 0u) << location;
    testing_support::RawClient browser(OAuth::kCallbackPort, AF_INET6);
    ASSERT_TRUE(browser.Send("GET /" + location.substr(location.find('?')) +
                             " HTTP/1.1\r\nHost: localhost:15676\r\n\r\n"));
    EXPECT_TRUE(browser.ReadAll().starts_with("HTTP/1.1 200 OK\r\n"));
  });
  Token token = oauth->ReAuthenticate(std::stop_token());
  EXPECT_EQ(token.access_token, peer_->Answers().back()["answer"]["access_token"]);
}

// A listener already on the port, on either loopback family, makes ReAuthenticate throw the listen
// error before the browser callback runs.
TEST_F(OAuthTest, CallbackPortTakenOnEitherLoopbackAddress) {
  struct Case {
    int family;
    const char* error;
  };
  const Case cases[] = {
      {AF_INET, "listen tcp 127.0.0.1:15676: Address already in use"},
      {AF_INET6, "listen tcp [::1]:15676: Address already in use"},
  };
  for (const Case& c : cases) {
    if (c.family == AF_INET6 && !testing_support::HasIpv6Loopback()) {
      // GTEST_SKIP returns from the whole test, so on a machine without IPv6 loopback only the
      // IPv4 case has run.
      GTEST_SKIP() << "this machine has no IPv6 loopback address";
    }
    testing_support::PortHolder holder(c.family, OAuth::kCallbackPort);
    ASSERT_TRUE(holder.listening()) << c.error;
    bool opened = false;
    auto oauth = Make([&](const std::string&) { opened = true; });
    try {
      oauth->ReAuthenticate(std::stop_token());
      ADD_FAILURE() << "signed in";
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), c.error);
    }
    EXPECT_FALSE(opened) << "the browser is not sent to another server";
  }
}

TEST_F(OAuthTest, BrowserThatCannotStartLeavesThePrintedUrl) {
  StartPeer();
  std::thread user;
  // The browser callback throws after starting a thread that browses the URL, as a user would by
  // hand. The sign-in still completes, with the yellow notice between the printed URL and the
  // success line.
  auto oauth = Make([&](const std::string& url) {
    user = std::thread([this, url] { Browse(url); });  // the user opens the URL by hand
    throw Error("exec: xdg-open: No such file or directory");
  });
  oauth->ReAuthenticate(std::stop_token());
  // Joined only after ReAuthenticate, because the thread must deliver the redirect while the
  // server waits.
  user.join();
  EXPECT_NE(
      out_.str().find("\n\n" + output::Colored(output::kYellow, "can't open default browser") +
                      "\n" + output::Colored(output::kGreen, "Authentication successful.") + "\n"),
      std::string::npos)
      << out_.str();
}

TEST_F(OAuthTest, ClearDeletesTheFileAndToleratesItsAbsence) {
  Store({.access_token = "a", .expiry = Nanos(kStart + seconds(60))});
  auto oauth = Make();
  // A second Clear on the already-deleted file must not throw.
  oauth->Clear();
  EXPECT_FALSE(fs::exists(state_file_));
  oauth->Clear();
  EXPECT_TRUE(oauth->IsAuthenticated()) << "the registry in memory stays";
}

TEST_F(OAuthTest, UnparsableFileFailsNamingIt) {
  // A truncated YAML flow sequence makes the constructor throw with the label, the file path and
  // the line, with a StateFileError reachable inside.
  std::ofstream(state_file_) << "access_token: [";
  try {
    Make();
    FAIL() << "read a broken file";
  } catch (const Error& error) {
    EXPECT_EQ(error.what(), "read config: " + state_file_.string() + ": not valid YAML (line 1)");
    EXPECT_NE(ErrorAs<StateFileError>(error), nullptr);
  }
}

}  // namespace
}  // namespace orvo::auth
