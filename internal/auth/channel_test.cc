// Dialled connections against the fake platform in this process: transport security, the
// bearer token of each call, and the first call's token fetched while it connects.
#include "internal/auth/channel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <vector>

#include "internal/error.h"
#include "sdk/api/common/health.grpc.pb.h"
#include "testing/fakeplatform/harness.h"
#include "testing/process/files.h"

namespace orvo::auth {
namespace {

namespace common = corvana::stellarch::common;
using ::testing::HasSubstr;
using ::testing::Not;

// Answers each request with the next outcome: a token, or an error with that text.
class ScriptedTokens : public TokenSource {
 public:
  // An empty error means success with the token. A non-empty one is thrown as orvo::Error.
  struct Outcome {
    std::string token{};
    std::string error{};
  };
  explicit ScriptedTokens(std::vector<Outcome> outcomes) : outcomes_(std::move(outcomes)) {}

  Token Current() override {
    // at() throws std::out_of_range once the script runs out, so an extra request fails instead of
    // reading past the end. asked_ is atomic because gRPC may call from its own threads.
    const Outcome& next = outcomes_.at(asked_++);
    if (!next.error.empty()) throw Error(next.error);
    return Token{.access_token = next.token};
  }
  int asked() const { return asked_; }

 private:
  std::vector<Outcome> outcomes_;
  std::atomic<int> asked_{0};
};

::grpc::Status Check(const std::shared_ptr<::grpc::Channel>& channel) {
  // Makes one unary health call with no deadline. Its status carries any connection or token
  // failure.
  auto stub = common::HealthService::NewStub(channel);
  ::grpc::ClientContext context;
  common::HealthServiceCheckResponse response;
  return stub->Check(&context, common::HealthServiceCheckRequest(), &response);
}

class DialTest : public ::testing::Test {
 protected:
  std::shared_ptr<::grpc::Channel> DialPlatform(std::shared_ptr<TokenSource> tokens) {
    // Verifies the fake platform's certificate against its own CA, at its numeric address.
    return Dial({.target = "127.0.0.1:" + std::to_string(platform_.port()),
                 .roots_pem = platform_.certificates().ca_pem,
                 .tokens = std::move(tokens)});
  }
  std::vector<std::string> Authorizations() {
    std::vector<std::string> sent;
    // One entry per call the platform recorded, in order, taken from that call's metadata.
    for (const auto& call : platform_.Calls()) sent.push_back(call["metadata"]["authorization"]);
    return sent;
  }

  fakeplatform::Harness platform_{"{}"};
};

TEST_F(DialTest, FirstCallSendsTheTokenFetchedWhileConnecting) {
  auto tokens = std::make_shared<ScriptedTokens>(
      std::vector<ScriptedTokens::Outcome>{{.token = "first"}, {.token = "second"}});
  auto channel = DialPlatform(tokens);
  // Dial only builds the channel; the first token is requested when the first call connects.
  EXPECT_EQ(tokens->asked(), 0) << "dialling asks for nothing";
  ASSERT_TRUE(Check(channel).ok());
  EXPECT_EQ(tokens->asked(), 1) << "one request for the first call";
  ASSERT_TRUE(Check(channel).ok());
  // Only the first call's token comes from the fetch made while connecting; every later call asks
  // the source again.
  EXPECT_EQ(tokens->asked(), 2) << "later calls ask the source itself";
  EXPECT_EQ(Authorizations(), (std::vector<std::string>{"Bearer first", "Bearer second"}));
}

TEST_F(DialTest, FailedFirstTokenFailsTheCallWithItsTextOnce) {
  // A refusal text quoted the way an oauth2 error would be.
  const std::string refusal = "oauth2: \"invalid_client\"";
  auto tokens = std::make_shared<ScriptedTokens>(
      std::vector<ScriptedTokens::Outcome>{{.error = refusal}, {.token = "later"}});
  auto channel = DialPlatform(tokens);
  ::grpc::Status status = Check(channel);
  // gRPC reports a failed credentials plugin as UNAVAILABLE, whatever code it returned.
  EXPECT_EQ(status.error_code(), ::grpc::StatusCode::UNAVAILABLE);
  EXPECT_THAT(status.error_message(), HasSubstr(refusal));
  // Asked once, so the failure is not retried within the same call.
  EXPECT_EQ(tokens->asked(), 1);
  // The call never reached the platform; the missing token stopped it on the client side.
  EXPECT_TRUE(platform_.Calls().empty());

  ASSERT_TRUE(Check(channel).ok()) << "the failure is not kept for the next call";
  EXPECT_EQ(Authorizations(), std::vector<std::string>{"Bearer later"});
}

TEST_F(DialTest, FailedConnectionIsReportedBeforeTheToken) {
  auto tokens = std::make_shared<ScriptedTokens>(
      std::vector<ScriptedTokens::Outcome>{{.error = "token refused"}, {.error = "again"}});
  // Nothing is expected to listen on port 1, so connecting fails.
  auto channel = Dial({.target = "127.0.0.1:1", .roots_pem = "", .tokens = tokens});
  ::grpc::Status status = Check(channel);
  EXPECT_EQ(status.error_code(), ::grpc::StatusCode::UNAVAILABLE);
  // Neither scripted error shows up; the call reports the connection failure instead.
  EXPECT_THAT(status.error_message(), Not(HasSubstr("token refused")));
  EXPECT_THAT(status.error_message(), Not(HasSubstr("again")));
}

TEST_F(DialTest, UnverifiedConnectionsTakeAnyRoots) {
  // The cases are no roots, text that is no certificate, and a valid CA followed by junk.
  // StartsWithCertificate only decides whether gRPC is given these roots, and with verification
  // off every connection must succeed.
  for (const std::string& roots : {std::string(), std::string("not a certificate"),
                                   platform_.certificates().ca_pem + "trailing text"}) {
    auto tokens =
        std::make_shared<ScriptedTokens>(std::vector<ScriptedTokens::Outcome>{{.token = "t"}});
    auto channel = Dial({.target = "127.0.0.1:" + std::to_string(platform_.port()),
                         .verify_certificate = false,
                         .roots_pem = roots,
                         .tokens = tokens});
    ::grpc::Status status = Check(channel);
    EXPECT_TRUE(status.ok()) << roots << ": " << status.error_message();
  }
}

// A name checked to resolve to loopback is not resolved again: the connection goes to the
// addresses checked, and the calls still name the host. (".invalid" never resolves.)
TEST_F(DialTest, CheckedAddressesAreDialledUnderTheHostsName) {
  const std::string target = "orvo-checked.invalid:" + std::to_string(platform_.port());
  // With an IPv6 address among them, the IPv4 one goes as a mapped address.
  for (const std::vector<std::string>& addresses :
       {std::vector<std::string>{"127.0.0.1"}, std::vector<std::string>{"::1", "127.0.0.1"}}) {
    auto tokens =
        std::make_shared<ScriptedTokens>(std::vector<ScriptedTokens::Outcome>{{.token = "t"}});
    auto channel = Dial({.target = target,
                         .addresses = addresses,
                         .verify_certificate = false,
                         .roots_pem = platform_.certificates().ca_pem,
                         .tokens = tokens});
    ::grpc::Status status = Check(channel);
    EXPECT_TRUE(status.ok()) << addresses.size() << ": " << status.error_message();
  }
  auto calls = platform_.Calls();
  // One call per address list, and both reach the platform.
  ASSERT_EQ(calls.size(), 2u);
  // GRPC_ARG_DEFAULT_AUTHORITY keeps the host name and port as each call's authority, though the
  // host never resolved.
  for (const auto& call : calls) EXPECT_EQ(call["authority"], target);
}

TEST(TrustedRootsTest, TheSystemsBundleIsReadOncePerProcess) {
  testing_support::ScratchDir dir;
  testing_support::WriteFile(dir / "bundle.pem", "system roots");
  // SSL_CERT_FILE points the system bundle at a scratch file, which is read on the first call.
  setenv("SSL_CERT_FILE", (dir / "bundle.pem").c_str(), 1);
  EXPECT_EQ(TrustedRoots("built-in"), "system roots\nbuilt-in");
  // Changing the file has no effect, because the cached text is reused. Only the built-in part,
  // appended after a newline, follows the argument.
  testing_support::WriteFile(dir / "bundle.pem", "changed");
  EXPECT_EQ(TrustedRoots("another"), "system roots\nanother");
  unsetenv("SSL_CERT_FILE");
}

}  // namespace
}  // namespace orvo::auth
