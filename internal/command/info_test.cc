// End-to-end tests of `orvo info`: the built binary against the fake platform over TLS, signed in
// with client credentials at the sign-in peer or with a stored browser sign-in.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "internal/auth/state_file.h"
#include "testing/oauth/run_orvo.h"
#include "testing/oauth/signin_peer.h"

namespace orvo::command {
namespace {

namespace fs = std::filesystem;
using testing_support::BackgroundProcess;
using testing_support::ReadJsonLines;
using testing_support::Result;
using testing_support::RunOptions;
using testing_support::ScratchDir;
using testing_support::SigninPeer;
using Env = std::map<std::string, std::optional<std::string>>;

const std::string kRule = "====================================\n";
const std::string kHealthy = "\x1b[32mHealth check: OK!\x1b[0m\n";

// testing/fakeplatform as a program, with its own certificate authority.
class FakePlatform {
 public:
  FakePlatform(const ScratchDir& dir, const std::string& scenario)
      : log_(dir / "calls.jsonl"), ca_(dir / "ca.pem") {
    std::ofstream(dir / "scenario.json") << scenario;
    process_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{ORVO_BUILD_DIR "/testing/fakeplatform/fakeplatform", "--scenario",
                                 (dir / "scenario.json").string(), "--port", "0", "--log",
                                 log_.string(), "--ca-out", ca_.string()});
    std::optional<std::string> port = process_->ReadLine();
    if (!port || port->empty()) {
      throw std::runtime_error("the fake platform did not start: " + process_->Stderr());
    }
    endpoint_ = "127.0.0.1:" + *port;
  }

  const std::string& endpoint() const { return endpoint_; }
  std::string ca_pem() const {
    std::ifstream in(ca_);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::vector<nlohmann::json> Calls() const { return ReadJsonLines(log_); }

 private:
  fs::path log_, ca_;
  std::unique_ptr<BackgroundProcess> process_;
  std::string endpoint_;
};

// The text without its ANSI colour sequences.
std::string StripColours(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      i = text.find('m', i);
      if (i == std::string::npos) break;
      continue;
    }
    out += text[i];
  }
  return out;
}

// A duration as the latency line prints it: digits, an optional fraction and one unit.
bool IsDurationText(const std::string& text) {
  size_t digits = text.find_first_not_of("0123456789.");
  if (digits == 0 || digits == std::string::npos) return false;
  std::string unit = text.substr(digits);
  return unit == "ns" || unit == "\xc2\xb5s" || unit == "ms" || unit == "s";
}

// gRPC's own tracing of `traces`: "http" dumps every call's metadata, bearer token included;
// "all" also the bytes on the wire before encryption.
Env WithGrpcTracing(Env env, const std::string& traces = "http") {
  env["GRPC_TRACE"] = traces;
  env["GRPC_VERBOSITY"] = "debug";
  return env;
}

class InfoTest : public ::testing::Test {
 protected:
  static constexpr const char* kHealthScenario =
      R"({"methods": {"/corvana.stellarch.common.HealthService/Check": {"response": {"status": "DEGRADED"}}}})";

  explicit InfoTest(const std::string& scenario = kHealthScenario) : platform_(dir_, scenario) {}

  // A machine signed in with client credentials, trusting the platform's authority as the
  // built-in root.
  Env Machine() const {
    return {{"ORVO_CLIENT_ID", "machine"},
            {"ORVO_CLIENT_SECRET", "s3cret-value"},
            {"ORVO_TOKEN_URL", peer_.token_url()},
            {"ORVO_ENDPOINT", platform_.endpoint()},
            {"ORVO_ROOT-CA", platform_.ca_pem()}};
  }

  // A user with a stored browser sign-in.
  Env User(const orvo::auth::StoredToken& stored) const {
    fs::path file = dir_ / "state/orvo/auth_v2.yml";
    fs::create_directories(file.parent_path());
    orvo::auth::WriteStateFile(file, stored);
    return {{"XDG_STATE_HOME", (dir_ / "state").string()},
            {"ORVO_SIGNIN-ORIGIN", peer_.origin()},
            {"PATH", (dir_ / "no-browser").string()}};
  }

  Result Orvo(const std::vector<std::string>& args, const Env& env) {
    RunOptions options;
    options.env = env;
    options.env["HOME"] = dir_.path().string();
    return testing_support::RunOrvo(args, options);
  }

  std::string IssuedToken() const { return peer_.Answers().back()["answer"]["access_token"]; }

  void ExpectHealthy(const Result& r, const std::string& first_line) {
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string head = first_line + "\n" + kRule + "Latency: ";
    ASSERT_EQ(r.out.rfind(head, 0), 0u) << r.out;
    size_t end = r.out.find('\n', head.size());
    ASSERT_NE(end, std::string::npos) << r.out;
    EXPECT_TRUE(IsDurationText(r.out.substr(head.size(), end - head.size()))) << r.out;
    EXPECT_EQ(r.out.substr(end + 1), kHealthy);
  }

  ScratchDir dir_;
  SigninPeer peer_{{"--client-id", "machine", "--client-secret", "s3cret-value"}};
  FakePlatform platform_;
};

TEST_F(InfoTest, ClientCredentialsOverVerifiedTls) {
  Result r = Orvo({"info"}, Machine());
  ExpectHealthy(r, "Connecting to controlplane");
  EXPECT_EQ(r.err, "");
  auto calls = platform_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["method"], "/corvana.stellarch.common.HealthService/Check");
  EXPECT_EQ(calls[0]["metadata"]["authorization"], "Bearer " + IssuedToken());
  EXPECT_EQ(peer_.Requests().back()["body"]["grant_type"], "client_credentials");
}

TEST_F(InfoTest, OutpostWithAStoredBrowserSignIn) {
  Env env = User({.access_token = "stored-token", .expiry = std::numeric_limits<int64_t>::max()});
  env["ORVO_ENV"] = "local";
  env["ORVO_ENDPOINT"] = platform_.endpoint();  // loopback: not verified with env local
  ExpectHealthy(Orvo({"info", "--outpost", "op1", "extra", "args"}, env),
                "Connecting to outpost op1");
  env["ORVO_OUTPOST"] = "op2";
  ExpectHealthy(Orvo({"info"}, env), "Connecting to outpost op2");
  auto calls = platform_.Calls();
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& call : calls)
    EXPECT_EQ(call["metadata"]["authorization"], "Bearer stored-token");
  EXPECT_TRUE(peer_.Requests().empty());
}

TEST_F(InfoTest, ExpiredSignInIsRefreshedBeforeTheCall) {
  Env env = User({.access_token = "old", .refresh_token = "stored-refresh"});
  env["ORVO_ENV"] = "local";
  env["ORVO_ENDPOINT"] = platform_.endpoint();
  Result r = Orvo({"info", "-v"}, env);
  ExpectHealthy(r, "Connecting to controlplane");
  auto calls = platform_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["metadata"]["authorization"], "Bearer " + IssuedToken());
  auto stored = orvo::auth::ReadStateFile(dir_ / "state/orvo/auth_v2.yml");
  EXPECT_EQ(stored.access_token, IssuedToken());
  for (const std::string& secret :
       {std::string("stored-refresh"), stored.access_token, stored.refresh_token}) {
    EXPECT_EQ(r.err.find(secret), std::string::npos) << secret;
  }
}

TEST_F(InfoTest, UnverifiedCertificateFailsTheCall) {
  Env env = Machine();
  env.erase("ORVO_ROOT-CA");
  Result r = Orvo({"info"}, env);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Connecting to controlplane\n" + kRule);
  EXPECT_EQ(r.err.rfind("Error: rpc error: code = Unavailable desc = ", 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line only: " << r.err;
  EXPECT_TRUE(platform_.Calls().empty());
}

TEST_F(InfoTest, EnvironmentWithoutEndpoint) {
  Result r = Orvo({"info", "--env", "Staging"}, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Connecting to controlplane\n");
  EXPECT_EQ(r.err, "Error: no endpoint for environment: Staging\n");
}

TEST_F(InfoTest, OutpostIdentifierThatIsNoDnsLabel) {
  Result r = Orvo({"info", "--outpost", "x.evil.example:443#"}, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Connecting to outpost x.evil.example:443#\n");
  EXPECT_EQ(r.err, "Error: invalid outpost id \"x.evil.example:443#\": not a DNS label\n");
}

TEST_F(InfoTest, UnreachableEndpoint) {
  Env env = Machine();
  env["ORVO_ENDPOINT"] = "127.0.0.1:1";
  Result r = Orvo({"info"}, env);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Connecting to controlplane\n" + kRule);
  EXPECT_EQ(r.err.rfind("Error: rpc error: code = Unavailable desc = ", 0), 0u) << r.err;
}

TEST_F(InfoTest, DebugRecordsShowNoSecret) {
  Result r = Orvo({"info", "-v", "--env", "production"}, Machine());
  ExpectHealthy(r, "Connecting to controlplane");
  std::string records = StripColours(r.err);
  for (const std::string& record :
       {std::string(" DBG using client credentials client_id=machine\n"),
        " DBG connecting to controlplane endpoint=" + platform_.endpoint() +
            " token_url=\"\" env=production\n",
        std::string(" DBG gRPC call completed method=HealthService.Check duration=")}) {
    EXPECT_NE(records.find(record), std::string::npos) << record << "\n" << records;
  }
  EXPECT_EQ(records.find("s3cret-value"), std::string::npos);
  EXPECT_EQ(records.find(IssuedToken()), std::string::npos);
  EXPECT_EQ(r.out.find("DBG"), std::string::npos) << "records go to standard error only";
}

// Traced gRPC lines go through the logger of -v, down to the connections' teardown at exit.
TEST_F(InfoTest, TracedVerboseRunExitsCleanlyAndMasksTheToken) {
  // The teardown races gRPC's threads: not every run shows it.
  for (const char* traces : {"http", "all", "http"}) {
    Result r = Orvo({"info", "-v"}, WithGrpcTracing(Machine(), traces));
    ExpectHealthy(r, "Connecting to controlplane");
    EXPECT_NE(r.err.find("authorization: Bearer [redacted]"), std::string::npos) << traces;
    EXPECT_EQ(r.err.find(IssuedToken()), std::string::npos) << traces;
    EXPECT_EQ(r.err.find("s3cret-value"), std::string::npos) << traces;
  }
}

TEST_F(InfoTest, EmptyTokenUrlTakesTheSignInDomainsEndpoint) {
  Env env = Machine();
  env.erase("ORVO_TOKEN_URL");
  env["ORVO_SIGNIN-ORIGIN"] = peer_.origin();
  Result r = Orvo({"info", "-v"}, env);
  ExpectHealthy(r, "Connecting to controlplane");
  EXPECT_NE(StripColours(r.err).find(" token_url=" + peer_.token_url() + " env=staging\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(platform_.Calls().at(0)["metadata"]["authorization"], "Bearer " + IssuedToken());
}

class InfoErrorTest : public InfoTest {
 protected:
  InfoErrorTest()
      : InfoTest(R"({"methods": {"/corvana.stellarch.common.HealthService/Check":
                      {"error": {"code": "UNAVAILABLE", "message": "maintenance"}}}})") {}
};

TEST_F(InfoErrorTest, ServiceErrorIsTheCommandsError) {
  Result r = Orvo({"info"}, Machine());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Connecting to controlplane\n" + kRule);
  EXPECT_EQ(r.err, "Error: rpc error: code = Unavailable desc = maintenance\n");
}

TEST_F(InfoErrorTest, TracedVerboseRunKeepsTheCommandsExitStatus) {
  Result r = Orvo({"info", "-v"}, WithGrpcTracing(Machine()));
  EXPECT_EQ(r.status, 1) << r.err;
  // One error line, though not the last: gRPC's threads may still log as the process exits.
  std::vector<std::string> errors;
  std::stringstream lines(r.err);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("Error: ")) errors.push_back(line);
  }
  EXPECT_EQ(errors,
            std::vector<std::string>{"Error: rpc error: code = Unavailable desc = maintenance"});
  EXPECT_EQ(r.err.find(IssuedToken()), std::string::npos);
}

}  // namespace
}  // namespace orvo::command
