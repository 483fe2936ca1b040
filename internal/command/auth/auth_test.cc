// End-to-end tests of `orvo auth`: the built binary against the sign-in peer, with the fake
// browser on PATH. The browser flow listens on the fixed callback port, so these tests hold a
// CTest resource lock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <thread>

#include "testing/e2e/orvo_test.h"
#include "testing/net/raw_client.h"

namespace orvo::command::authcmd {
namespace {

namespace fs = std::filesystem;
using testing_support::Env;
using testing_support::FileMode;
using testing_support::ReadFile;
using testing_support::ReadJsonLines;
using testing_support::Result;

// The exact prompt printed before the sign-in URL, escape sequences included; kSuccess is the line
// printed after the sign-in completes.
const std::string kPrompt = "\n\x1b[34mVisit the URL for the auth dialog:\x1b[0m\n";
const std::string kSuccess = "\x1b[32mAuthentication successful.\x1b[0m\n";

// A user at home with the fake browser, signing in at the peer the test starts.
class AuthCommandTest : public testing_support::OrvoTest {
 protected:
  // `browser` puts the fake one on PATH, else PATH holds no xdg-open at all.
  Env User(bool browser = true) {
    // PATH holds only the fake browser, or else a directory under home that is never created, so
    // no browser can be found.
    Env env = {
        {"PATH", browser ? testing_support::FakeBrowserDir() : (home() / "no-browser").string()},
        {"FAKE_BROWSER_LOG", (home() / "browser.jsonl").string()},
    };
    // The sign-in origin is pointed at the peer only when the test has started one.
    if (has_peer()) env["ORVO_SIGNIN-ORIGIN"] = peer().origin();
    return env;
  }

  // Run runs orvo as the user.
  Env Settings() override { return User(); }

  std::string FileText() const { return ReadFile(StateFile()); }
  std::vector<nlohmann::json> Visits() const { return ReadJsonLines(home() / "browser.jsonl"); }
  // The URL the browser was sent to by the last sign-in.
  std::string OpenedUrl() const {
    // Visits are read in order, so the last entry that holds an "opened" field wins.
    std::string url;
    for (const auto& visit : Visits()) {
      if (visit.contains("opened")) url = visit["opened"];
    }
    return url;
  }
};

// The state file as written with every field empty: keys in alphabetical order, with zero and
// false values.
const char* kDefaults =
    "access_token: \"\"\nexpiry: 0\nid_token: \"\"\nopen_browser: false\nrefresh_token: \"\"\n";

TEST_F(AuthCommandTest, LoginStatusLogout) {
  StartPeer();
  Result login = Run({"auth", "login"});
  ASSERT_EQ(login.status, 0) << login.err;
  std::string url = OpenedUrl();
  // rfind at position 0 checks that the URL starts with the peer's authorize endpoint.
  ASSERT_EQ(url.rfind(peer().origin() + "/oauth2/authorize?", 0), 0u) << url;
  EXPECT_EQ(login.out, kPrompt + url + "\n\n" + kSuccess);
  EXPECT_EQ(login.err, "");
  EXPECT_EQ(Visits().back()["title"], "Authentication Successful");

  // Each stored token must equal the last token answer that the peer sent.
  auto stored = orvo::auth::ReadStateFile(StateFile());
  nlohmann::json answer = peer().Answers().back()["answer"];
  EXPECT_EQ(stored.access_token, answer["access_token"]);
  EXPECT_EQ(stored.refresh_token, answer["refresh_token"]);
  EXPECT_EQ(stored.id_token, answer["id_token"]);
  // The state file is readable only by its owner, and every directory created on its path is
  // private to the owner.
  EXPECT_EQ(FileMode(StateFile()), 0600u);
  for (const char* dir : {".local", ".local/state", ".local/state/orvo"}) {
    EXPECT_EQ(FileMode(home() / dir), 0700u) << dir;
  }

  Result status = Run({"auth", "status"});
  EXPECT_EQ(status.status, 0);
  EXPECT_EQ(status.out, "Authenticated\n");
  // The request count is recorded here so that the later logout and status can be shown to add
  // nothing to it.
  size_t requests = peer().Requests().size();

  // The extra argument is accepted because logout takes arbitrary arguments.
  Result logout = Run({"auth", "logout", "ignored-argument"});
  EXPECT_EQ(logout.status, 0) << logout.err;
  EXPECT_EQ(logout.out, "");
  EXPECT_FALSE(fs::exists(StateFile()));

  status = Run({"auth", "status"});
  EXPECT_EQ(status.out, "Not authenticated\n");
  // After logout, status writes the default state file again.
  EXPECT_EQ(FileText(), kDefaults);
  EXPECT_EQ(peer().Requests().size(), requests) << "status and logout make no request";
}

TEST_F(AuthCommandTest, StatusOnAFreshMachineCreatesTheDefaults) {
  Result status = Run({"auth", "status"});
  EXPECT_EQ(status.status, 0);
  EXPECT_EQ(status.out, "Not authenticated\n");
  // Status on a machine with no state file still succeeds and creates a file with the defaults.
  EXPECT_EQ(FileText(), kDefaults);
}

TEST_F(AuthCommandTest, StatusDoesNotRefresh) {
  StartPeer();
  fs::create_directories(StateFile().parent_path());
  // No expiry is given, so the access token counts as expired; status reports not authenticated
  // and does not use the refresh token.
  orvo::auth::WriteStateFile(StateFile(), {.access_token = "old", .refresh_token = "good"});
  EXPECT_EQ(Run({"auth", "status"}).out, "Not authenticated\n");
  EXPECT_TRUE(peer().Requests().empty());
}

TEST_F(AuthCommandTest, LogoutWithoutAFile) {
  Result logout = Run({"auth", "logout"});
  EXPECT_EQ(logout.status, 0) << logout.err;
  EXPECT_EQ(logout.out + logout.err, "");
  EXPECT_FALSE(fs::exists(StateFile()));
}

TEST_F(AuthCommandTest, BrokenStateFileIsNamedAndLogoutClearsIt) {
  testing_support::WriteFile(StateFile(), "access_token: [");
  const std::string error =
      "Error: new oauth: read config: " + StateFile().string() + ": not valid YAML (line 1)\n";
  // Status and login fail alike, with an error that names the file path.
  for (const char* command : {"status", "login"}) {
    Result r = Run({"auth", command});
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(r.err, error) << command;
    EXPECT_EQ(r.out, "") << command;
  }
  // Logout removes the broken file without parsing it, after which status works again.
  Result logout = Run({"auth", "logout"});
  EXPECT_EQ(logout.status, 0) << logout.err;
  EXPECT_FALSE(fs::exists(StateFile()));
  EXPECT_EQ(Run({"auth", "status"}).out, "Not authenticated\n");
}

// A FIFO would block a reader for ever and a huge file fill its memory: neither is read, both
// are named, and logout removes them unread.
TEST_F(AuthCommandTest, StateFileThatIsNoSmallRegularFile) {
  struct Case {
    std::function<void(const fs::path&)> plant;
    std::string problem;
  };
  const Case cases[] = {
      {[](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       ": not a regular file"},
      {[](const fs::path& path) {
         // 2 << 20 is 2,097,152 characters, twice the 1,048,576-byte limit in the expected error.
         testing_support::WriteFile(path, "access_token: " + std::string(2 << 20, 'a') + "\n");
       },
       ": larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    fs::create_directories(StateFile().parent_path());
    c.plant(StateFile());
    Result status = Run({"auth", "status"});
    EXPECT_EQ(status.status, 1);
    EXPECT_THAT(status.err, ::testing::HasSubstr(StateFile().string() + c.problem));
    Result logout = Run({"auth", "logout"});
    EXPECT_EQ(logout.status, 0) << logout.err;
    // symlink_status checks the path itself, so a FIFO left in place would be caught.
    EXPECT_FALSE(fs::exists(fs::symlink_status(StateFile())));
  }
}

TEST_F(AuthCommandTest, LoginSignsInAfreshWhileATokenIsValid) {
  StartPeer();
  fs::create_directories(StateFile().parent_path());
  // An expiry at the largest int64 keeps the old token valid, and login must still open the
  // browser and replace it.
  orvo::auth::WriteStateFile(StateFile(), {.access_token = "still-valid",
                                           .refresh_token = "r",
                                           .expiry = std::numeric_limits<int64_t>::max()});
  Result login = Run({"auth", "login"});
  ASSERT_EQ(login.status, 0) << login.err;
  EXPECT_FALSE(OpenedUrl().empty());
  EXPECT_NE(orvo::auth::ReadStateFile(StateFile()).access_token, "still-valid");
}

TEST_F(AuthCommandTest, DeclinedSignInFails) {
  // The peer answers the authorize step with access_denied.
  StartPeer({"--authorize-error", "access_denied"});
  Result login = Run({"auth", "login"});
  EXPECT_EQ(login.status, 1);
  EXPECT_EQ(login.err,
            "Error: authenticating: authorization failed: access_denied: The user declined the "
            "sign-in\n");
  EXPECT_EQ(login.out.find("Authentication successful."), std::string::npos);
  // A declined sign-in leaves only the defaults in the state file.
  EXPECT_EQ(FileText(), kDefaults);
}

// Someone else on [::1] at the callback port would be sent the redirect of a browser that takes
// `localhost` for it.
TEST_F(AuthCommandTest, LoginFailsAtOnceWhenTheCallbackPortIsTakenOnIpv6) {
  if (!testing_support::HasIpv6Loopback()) {
    GTEST_SKIP() << "this machine has no IPv6 loopback address";
  }
  StartPeer();
  // The port is held on the IPv6 loopback while login tries to listen on the same callback port.
  testing_support::PortHolder holder(AF_INET6, 15676);
  ASSERT_TRUE(holder.listening());
  Result login = Run({"auth", "login"});
  EXPECT_EQ(login.status, 1);
  EXPECT_EQ(login.err, "Error: authenticating: listen tcp [::1]:15676: Address already in use\n");
  // Login fails before any browser is launched.
  EXPECT_TRUE(Visits().empty()) << "no browser";
  EXPECT_EQ(FileText(), kDefaults);
}

TEST_F(AuthCommandTest, WithoutXdgOpenTheUserFollowsThePrintedUrl) {
  StartPeer();
  Env env = User(/*browser=*/false);
  // Login is run in the background so that the test can read its output while it waits for the
  // callback.
  std::unique_ptr<testing_support::BackgroundProcess> orvo = StartOrvo({"auth", "login"}, env);
  std::string url;
  // Output is read line by line until one starts with the peer's origin, which is the printed
  // sign-in URL.
  for (std::optional<std::string> line; (line = orvo->ReadLine());) {
    if (line->rfind(peer().origin(), 0) == 0) {
      url = *line;
      break;
    }
  }
  ASSERT_FALSE(url.empty()) << orvo->Stdout() << orvo->Stderr();
  // The test acts as the user by opening the printed URL with the fake browser itself.
  Result user = testing_support::RunProgram({testing_support::FakeBrowserDir() + "/xdg-open", url},
                                            {.env = env});
  EXPECT_EQ(user.status, 0) << user.err;
  EXPECT_EQ(orvo->Wait(), 0) << orvo->Stderr();
  // Without a browser, a warning line is printed between the URL and the success line.
  EXPECT_EQ(orvo->Stdout(),
            kPrompt + url + "\n\n\x1b[33mcan't open default browser\x1b[0m\n" + kSuccess);
}

TEST_F(AuthCommandTest, ClientCredentials) {
  StartPeer({"--client-id", "machine", "--client-secret", "right"});
  // The client secret is wrong at first; the peer accepts only "machine" and "right".
  std::map<std::string, std::optional<std::string>> machine = {
      {"ORVO_CLIENT_ID", "machine"},
      {"ORVO_CLIENT_SECRET", "wrong"},
      // No token URL: env staging picks the staging sign-in domain.
      {"ORVO_SIGNIN-ORIGIN-STAGING", peer().origin()},
  };
  // Status reports authenticated with client credentials without sending any request to the peer
  // (checked below).
  Result status = Run({"auth", "status"}, machine);
  EXPECT_EQ(status.out, "Authenticated\n");
  Result logout = Run({"auth", "logout"}, machine);
  EXPECT_EQ(logout.status, 0);
  EXPECT_EQ(logout.out, "");
  EXPECT_TRUE(peer().Requests().empty());
  EXPECT_FALSE(fs::exists(home() / ".local")) << "client credentials keep nothing on disk";

  // Login is what sends the credentials, so the wrong secret fails here with the peer's
  // invalid_client error.
  Result refused = Run({"auth", "login"}, machine);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "Error: authenticating: oauth2: \"invalid_client\" \"unknown client or wrong "
            "secret\"\n");

  machine["ORVO_CLIENT_SECRET"] = "right";
  Result login = Run({"auth", "login", "-v"}, machine);
  EXPECT_EQ(login.status, 0) << login.err;
  EXPECT_EQ(login.out, "");
  EXPECT_TRUE(Visits().empty()) << "no browser";
  EXPECT_NE(login.err.find("using client credentials"), std::string::npos) << login.err;
  // Even with verbose logging, neither the secret nor the issued access token appears on stderr.
  EXPECT_EQ(login.err.find("right"), std::string::npos) << "the secret is never logged";
  std::string token = peer().Answers().back()["answer"]["access_token"];
  EXPECT_EQ(login.err.find(token), std::string::npos);
}

// A token endpoint whose answer nests 100,000 levels deep, past what copying it could take.
TEST_F(AuthCommandTest, ATokenAnswerNestedFarPastTheBoundIsRefused) {
  httplib::Server endpoint;
  // The answer carries 100,000 opening brackets followed by 100,000 closing ones in an extra
  // field.
  endpoint.Post("/token", [](const httplib::Request&, httplib::Response& answer) {
    answer.set_content(R"({"access_token":"a","token_type":"Bearer","extra":)" +
                           std::string(100000, '[') + std::string(100000, ']') + "}",
                       "application/json");
  });
  // The port is chosen by the system and then passed to orvo in the token URL.
  const int port = endpoint.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { endpoint.listen_after_bind(); });
  while (!endpoint.is_running()) std::this_thread::yield();
  Result login = Run({"auth", "login"},
                     {{"ORVO_CLIENT_ID", "machine"},
                      {"ORVO_CLIENT_SECRET", "secret"},
                      {"ORVO_TOKEN_URL", "http://127.0.0.1:" + std::to_string(port) + "/token"}});
  // The server is stopped and its thread joined before the checks, so the thread has ended
  // whatever they find.
  endpoint.stop();
  serving.join();
  EXPECT_EQ(login.status, 1) << login.err;
  EXPECT_EQ(login.err, "Error: authenticating: oauth2: cannot parse the token endpoint's answer\n");
}

TEST_F(AuthCommandTest, VerboseSignInLogsNoSecret) {
  StartPeer();
  Result login = Run({"auth", "login", "-v"});
  ASSERT_EQ(login.status, 0) << login.err;
  EXPECT_NE(login.err.find("DBG using OAuth authentication"), std::string::npos) << login.err;
  auto stored = orvo::auth::ReadStateFile(StateFile());
  std::string code;
  for (const auto& visit : Visits()) {
    std::string visited = visit.value("url", "");
    // The authorization code is taken from any visited URL that contains "code=".
    if (size_t at = visited.find("code="); at != std::string::npos) {
      // The code runs from just after "code=" up to the next '&': in "…?code=abc&state=s" the
      // length is the index of '&' minus that of 'c' minus 5, which is 3; with no '&', npos makes
      // substr take the rest.
      code = visited.substr(at + 5, visited.find('&', at) - at - 5);
    }
  }
  ASSERT_FALSE(code.empty());
  // No token, and not the authorization code, may appear on either output stream.
  for (const std::string& secret :
       {stored.access_token, stored.refresh_token, stored.id_token, code}) {
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(login.err.find(secret), std::string::npos) << secret;
    EXPECT_EQ(login.out.find(secret), std::string::npos) << secret;
  }
}

TEST_F(AuthCommandTest, AuthAloneShowsItsHelp) {
  // `auth` alone prints its long help and then lists its subcommands.
  Result r = Run({"auth"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Manage authentication: log in via browser-based OAuth flow", 0), 0u)
      << r.out;
  // The names are padded to the 11-column minimum, which gives "login" seven spaces before its
  // help.
  for (const char* line :
       {"  login       Authenticate with Stellarch\n", "  logout      Clear login information\n",
        "  status      Show current authentication status\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
  // The login example is printed as it was set, after the Examples heading.
  Result help = Run({"auth", "login", "--help"});
  EXPECT_NE(help.out.find("  # Log in via browser-based OAuth\n  orvo auth login"),
            std::string::npos)
      << help.out;
}

}  // namespace
}  // namespace orvo::command::authcmd
