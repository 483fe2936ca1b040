// End-to-end tests of `orvo info`: the built binary against the fake platform over TLS, signed in
// with client credentials at the sign-in peer or with a stored browser sign-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "testing/e2e/orvo_test.h"

namespace orvo::command {
namespace {

using ::testing::Each;
using testing_support::Env;
using testing_support::PlainText;
using testing_support::Result;
using Strings = std::vector<std::string>;

// Printed right after the "Connecting to ..." line once an endpoint is resolved. A failed run
// whose output ends with it got as far as the call; EnvironmentWithoutEndpoint stops before it.
const std::string kRule = "====================================\n";
// Compared byte for byte, colour escapes included, as the last line of a healthy run.
const std::string kHealthy = "\x1b[32mHealth check: OK!\x1b[0m\n";
const std::string kCheck = "/corvana.stellarch.common.HealthService/Check";

// A duration as the latency line prints it: digits, an optional fraction and one unit.
bool IsDurationText(const std::string& text) {
  // Finds where the leading digits and dots end. For "12.5ms", digits is 4 and the unit is "ms".
  // Zero means there is no number; npos means there is no unit.
  size_t digits = text.find_first_not_of("0123456789.");
  if (digits == 0 || digits == std::string::npos) return false;
  std::string unit = text.substr(digits);
  // Exactly one of four unit spellings is accepted; anything else after the number fails.
  return unit == "ns" || unit == "\xc2\xb5s" || unit == "ms" || unit == "s";
}

// gRPC's own tracing of `traces`: "http" dumps every call's metadata, bearer token included;
// "all" also the bytes on the wire before encryption.
Env WithGrpcTracing(Env env, const std::string& traces = "http") {
  // GRPC_TRACE and GRPC_VERBOSITY are read by gRPC core. The env is taken by value, so the
  // caller's copy stays untraced.
  env["GRPC_TRACE"] = traces;
  env["GRPC_VERBOSITY"] = "debug";
  return env;
}

class InfoTest : public testing_support::OrvoTest {
 protected:
  // The answer's status is DEGRADED, yet ExpectHealthy still demands the OK line, so these tests
  // pin that the printed result does not follow that field.
  static constexpr const char* kHealthScenario =
      R"({"methods": {"/corvana.stellarch.common.HealthService/Check": {"response": {"status": "DEGRADED"}}}})";

  // The platform starts in the constructor, so each test gets its own. The default scenario lets
  // InfoErrorTest substitute a failing one.
  explicit InfoTest(const std::string& scenario = kHealthScenario) { StartPlatform(scenario); }

  // Checks the whole stdout shape: the given line, the rule, "Latency: " with a duration, then
  // kHealthy and nothing after. For example: "Connecting to controlplane\n" + kRule + "Latency:
  // 3.1ms\n" + kHealthy.
  void ExpectHealthy(const Result& r, const std::string& first_line) {
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string head = first_line + "\n" + kRule + "Latency: ";
    // rfind with position 0 tests for a prefix. ASSERT stops the helper before substr runs on
    // output that is too short.
    ASSERT_EQ(r.out.rfind(head, 0), 0u) << r.out;
    size_t end = r.out.find('\n', head.size());
    ASSERT_NE(end, std::string::npos) << r.out;
    EXPECT_TRUE(IsDurationText(r.out.substr(head.size(), end - head.size()))) << r.out;
    // Exact equality, so any stray line after the OK line fails.
    EXPECT_EQ(r.out.substr(end + 1), kHealthy);
  }
};

// The token comes from the sign-in peer. The one Check call must carry exactly that token, and the
// peer's last request must have been a client_credentials grant.
TEST_F(InfoTest, ClientCredentialsOverVerifiedTls) {
  Result r = Orvo({"info"}, ClientCredentials());
  ExpectHealthy(r, "Connecting to controlplane");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(platform().Methods(), Strings{kCheck});
  EXPECT_EQ(platform().Authorizations(), Strings{"Bearer " + IssuedToken()});
  EXPECT_EQ(peer().Requests().back()["body"]["grant_type"], "client_credentials");
}

// A maximal expiry keeps the stored token from ever needing a refresh, so the peer must see no
// request. The outpost comes first from --outpost, with extra arguments ignored, then from
// ORVO_OUTPOST.
TEST_F(InfoTest, OutpostWithAStoredBrowserSignIn) {
  Env env = BrowserSignIn(
      {.access_token = "stored-token", .expiry = std::numeric_limits<int64_t>::max()});
  env["ORVO_ENV"] = "local";
  env.erase("ORVO_ROOT-CA");  // loopback: not verified with env local
  ExpectHealthy(Orvo({"info", "--outpost", "op1", "extra", "args"}, env),
                "Connecting to outpost op1");
  env["ORVO_OUTPOST"] = "op2";
  ExpectHealthy(Orvo({"info"}, env), "Connecting to outpost op2");
  EXPECT_EQ(platform().Methods(), (Strings{kCheck, kCheck}));
  EXPECT_THAT(platform().Authorizations(), Each(std::string("Bearer stored-token")));
  EXPECT_TRUE(peer().Requests().empty());
}

// No expiry is set for the stored sign-in, so it counts as expired and is refreshed before the
// call. The new token is written back to the state file.
TEST_F(InfoTest, ExpiredSignInIsRefreshedBeforeTheCall) {
  Env env = BrowserSignIn({.access_token = "old", .refresh_token = "stored-refresh"});
  env["ORVO_ENV"] = "local";
  Result r = Orvo({"info", "-v"}, env);
  ExpectHealthy(r, "Connecting to controlplane");
  EXPECT_EQ(platform().Authorizations(), Strings{"Bearer " + IssuedToken()});
  auto stored = orvo::auth::ReadStateFile(StateFile());
  EXPECT_EQ(stored.access_token, IssuedToken());
  // None of the old refresh token, the new access token or the new refresh token may appear in the
  // -v output.
  for (const std::string& secret :
       {std::string("stored-refresh"), stored.access_token, stored.refresh_token}) {
    EXPECT_EQ(r.err.find(secret), std::string::npos) << secret;
  }
}

// Without the root CA the TLS handshake fails. The output stops after the rule, the error is a
// single line, and the platform records no call.
TEST_F(InfoTest, UnverifiedCertificateFailsTheCall) {
  Env env = ClientCredentials();
  env.erase("ORVO_ROOT-CA");
  Result r = Orvo({"info"}, env);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Connecting to controlplane\n" + kRule);
  EXPECT_EQ(r.err.rfind("Error: rpc error: code = Unavailable desc = ", 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line only: " << r.err;
  EXPECT_TRUE(platform().Calls().empty());
}

// No credentials are needed to reach this error. It comes before the rule, and the environment is
// named as typed.
TEST_F(InfoTest, EnvironmentWithoutEndpoint) {
  Result r = Orvo({"info", "--env", "Staging"}, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Connecting to controlplane\n");
  EXPECT_EQ(r.err, "Error: no endpoint for environment: Staging\n");
}

// Dots, a port and "#" are rejected. Printable text is echoed without quotes.
TEST_F(InfoTest, OutpostIdentifierThatIsNoDnsLabel) {
  Result r = Orvo({"info", "--outpost", "x.evil.example:443#"}, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Connecting to outpost x.evil.example:443#\n");
  EXPECT_EQ(r.err, "Error: invalid outpost id \"x.evil.example:443#\": not a DNS label\n");
}

// The id contains control characters, so both the echo and the error show it quoted with visible
// escapes. The raw escape bytes never reach the terminal.
TEST_F(InfoTest, OutpostIdentifierWithEscapesIsQuoted) {
  Result r = Orvo({"info", "--outpost", "op\x1b[2J\x1b]0;x\a"}, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Connecting to outpost \"op\\x1b[2J\\x1b]0;x\\a\"\n");
  EXPECT_EQ(r.err, "Error: invalid outpost id \"op\\x1b[2J\\x1b]0;x\\a\": not a DNS label\n");
}

TEST_F(InfoTest, UnreachableEndpoint) {
  Env env = ClientCredentials();
  // A loopback endpoint where no connection is made fails the same way as an unverified
  // certificate: Unavailable, after the rule.
  env["ORVO_ENDPOINT"] = "127.0.0.1:1";
  Result r = Orvo({"info"}, env);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Connecting to controlplane\n" + kRule);
  EXPECT_EQ(r.err.rfind("Error: rpc error: code = Unavailable desc = ", 0), 0u) << r.err;
}

// -v records go to standard error only, and neither the client secret nor the issued token may
// appear in them.
TEST_F(InfoTest, DebugRecordsShowNoSecret) {
  Result r = Orvo({"info", "-v", "--env", "production"}, ClientCredentials());
  ExpectHealthy(r, "Connecting to controlplane");
  std::string records = PlainText(r.err);
  for (const std::string& record :
       {std::string(" DBG using client credentials client_id=machine\n"),
        " DBG connecting to controlplane endpoint=" + platform().endpoint() +
            " token_url=\"\" env=production\n",
        std::string(" DBG gRPC call completed method=HealthService.Check duration=")}) {
    EXPECT_NE(records.find(record), std::string::npos) << record << "\n" << records;
  }
  EXPECT_EQ(records.find(kClientSecret), std::string::npos);
  EXPECT_EQ(records.find(IssuedToken()), std::string::npos);
  EXPECT_EQ(r.out.find("DBG"), std::string::npos) << "records go to standard error only";
}

// Traced gRPC lines go through the logger of -v, down to the connections' teardown at exit.
TEST_F(InfoTest, TracedVerboseRunExitsCleanlyAndMasksTheToken) {
  // The teardown races gRPC's threads: not every run shows it.
  for (const char* traces : {"http", "all", "http"}) {
    Result r = Orvo({"info", "-v"}, WithGrpcTracing(ClientCredentials(), traces));
    ExpectHealthy(r, "Connecting to controlplane");
    EXPECT_NE(r.err.find("authorization: Bearer [redacted]"), std::string::npos) << traces;
    EXPECT_EQ(r.err.find(IssuedToken()), std::string::npos) << traces;
    EXPECT_EQ(r.err.find("s3cret-value"), std::string::npos) << traces;
  }
}

// With ORVO_TOKEN_URL removed, the token URL comes from ORVO_SIGNIN-ORIGIN. Without --env, the
// record names env=staging.
TEST_F(InfoTest, EmptyTokenUrlTakesTheSignInDomainsEndpoint) {
  Env env = ClientCredentials();
  env.erase("ORVO_TOKEN_URL");
  env["ORVO_SIGNIN-ORIGIN"] = peer().origin();
  Result r = Orvo({"info", "-v"}, env);
  ExpectHealthy(r, "Connecting to controlplane");
  EXPECT_NE(PlainText(r.err).find(" token_url=" + peer().token_url() + " env=staging\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(platform().Authorizations(), Strings{"Bearer " + IssuedToken()});
}

// Same fixture, but Check answers UNAVAILABLE with the message "maintenance".
class InfoErrorTest : public InfoTest {
 protected:
  InfoErrorTest()
      : InfoTest(R"({"methods": {"/corvana.stellarch.common.HealthService/Check":
                      {"error": {"code": "UNAVAILABLE", "message": "maintenance"}}}})") {}
};

TEST_F(InfoErrorTest, ServiceErrorIsTheCommandsError) {
  Result r = Orvo({"info"}, ClientCredentials());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Connecting to controlplane\n" + kRule);
  // The service's status and message become the command's only error line, verbatim.
  EXPECT_EQ(r.err, "Error: rpc error: code = Unavailable desc = maintenance\n");
}

// Tracing must not turn the failure into exit 0, and the issued token must still stay out of
// standard error.
TEST_F(InfoErrorTest, TracedVerboseRunKeepsTheCommandsExitStatus) {
  Result r = Orvo({"info", "-v"}, WithGrpcTracing(ClientCredentials()));
  EXPECT_EQ(r.status, 1) << r.err;
  // One error line, though not the last: gRPC's threads may still log as the process exits.
  std::vector<std::string> errors;
  std::stringstream lines(r.err);
  for (std::string line; std::getline(lines, line);) {
    // Only lines that start with "Error: " are kept. The gRPC trace lines around them are skipped.
    if (line.starts_with("Error: ")) errors.push_back(line);
  }
  EXPECT_EQ(errors,
            std::vector<std::string>{"Error: rpc error: code = Unavailable desc = maintenance"});
  EXPECT_EQ(r.err.find(IssuedToken()), std::string::npos);
}

}  // namespace
}  // namespace orvo::command
