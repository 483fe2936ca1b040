// Every protocol end to end against testing/fakeaws, which checks each signature with the
// vendor's own signer.
#include "testing/fakeaws/fakeaws.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "internal/aws/cognito_identity.h"
#include "internal/aws/lambda.h"
#include "internal/aws/s3.h"
#include "internal/aws/service_error.h"
#include "internal/aws/ssm.h"
#include "internal/aws/sts.h"
#include "testing/matchers/error_text.h"

namespace orvo::aws {
namespace {

using ::orvo::testing_support::ThrowsErrorText;
using ::testing::AllOf;
using ::testing::StartsWith;

using ::testing::HasSubstr;
using ::testing::Not;

// The fake's state: the key pair for signatures, and one identity pool with the login it accepts
// and the credentials it issues. It also holds a role by ARN, one parameter, objects keyed by
// bucket and key (one of them with no checksum), and one function.
const nlohmann::json kData = {
    {"keys", {{"AKIDSTATIC", {{"secret", "static/secret+key"}}}}},
    {"identity",
     {{"identity_id", "eu-central-1:1111"},
      {"pool_id", "eu-central-1:pool"},
      {"logins", {{"issuer.example/pool", "the-id-token"}}},
      {"credentials",
       {{"AccessKeyId", "ASIAIDENTITY"},
        {"SecretKey", "identity-secret"},
        {"SessionToken", "identity-session-token"}}}}},
    {"roles",
     {{"arn:aws:iam::123456789012:role/GlobalIdentityPoolSecops",
       {{"AccessKeyId", "ASIAROLE"},
        {"SecretAccessKey", "role-secret"},
        {"SessionToken", "role-session-token"}}}}},
    {"parameters", {{"/bastion/instance-id", "i-0bastion"}}},
    {"objects",
     {{"orvo-releases/orvo_builds/latest/orvo_linux_amd64", {{"content", "new build"}}},
      {"orvo-releases/odd key/a+b=c&d", {{"content", "odd"}}},
      {"orvo-releases/no-checksum", {{"content", "x"}, {"checksum_sha256", nullptr}}}}},
    {"functions", {"resize"}},
};

class FakeAwsTest : public ::testing::Test {
 protected:
  // The default secret matches the fake's key; any other secret makes every signed call fail its
  // signature check.
  Config StaticConfig(const std::string& secret = "static/secret+key") const {
    return Config{"eu-central-1",
                  StaticCredentialsProvider({"AKIDSTATIC", secret, ""}),
                  {{"AWS_ENDPOINT_URL", fake_.url()}}};
  }
  // Keeps region and endpoint and swaps only the credentials, so a chain of calls can sign with
  // the previous call's result.
  Config WithCredentials(Credentials credentials) const {
    Config config = StaticConfig();
    config.credentials = StaticCredentialsProvider(std::move(credentials));
    return config;
  }

  fakeaws::FakeAws fake_{kData};
};

TEST_F(FakeAwsTest, JsonProtocolUnsignedIdentityExchange) {
  // There are no credentials, and the endpoint comes from the service's own variable rather than
  // the global one.
  Config config{"eu-central-1", nullptr, {{"AWS_ENDPOINT_URL_COGNITO_IDENTITY", fake_.url()}}};
  CognitoIdentity cognito(config);
  Logins logins{{"issuer.example/pool", "the-id-token"}};
  std::string id = cognito.GetId("eu-central-1:pool", logins);
  EXPECT_EQ(id, "eu-central-1:1111");
  Credentials credentials = cognito.GetCredentialsForIdentity(id, logins);
  EXPECT_EQ(credentials.access_key_id, "ASIAIDENTITY");
  EXPECT_EQ(credentials.secret_access_key, "identity-secret");
  EXPECT_EQ(credentials.session_token, "identity-session-token");

  // All requests, in the order received.
  auto requests = fake_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["operation"], "GetId");
  // The identity exchange goes unsigned, as its config holds no credential provider.
  EXPECT_EQ(requests[0]["signed"], false);
  EXPECT_EQ(requests[0]["params"]["Logins"]["issuer.example/pool"], "the-id-token");
  EXPECT_EQ(requests[0]["headers"]["x-amz-target"], "AWSCognitoIdentityService.GetId");
  EXPECT_EQ(requests[1]["operation"], "GetCredentialsForIdentity");
}

TEST_F(FakeAwsTest, RefusedIdTokenNeverReachesTheErrorText) {
  Config config{"eu-central-1", nullptr, {{"AWS_ENDPOINT_URL", fake_.url()}}};
  try {
    CognitoIdentity(config).GetId("eu-central-1:pool", {{"issuer.example/pool", "wrong-token"}});
    FAIL() << "no error";
  } catch (const ServiceError& e) {
    // The exact text shows the refused token is not quoted: only service, operation, code and the
    // service's message appear.
    EXPECT_STREQ(e.what(), "Cognito Identity GetId: NotAuthorizedException: Invalid login token.");
    EXPECT_EQ(e.code(), "NotAuthorizedException");
    EXPECT_EQ(e.status(), 400);
  }
}

TEST_F(FakeAwsTest, IdentityThenRoleThenSession) {
  Config config{"eu-central-1", nullptr, {{"AWS_ENDPOINT_URL", fake_.url()}}};
  Logins logins{{"issuer.example/pool", "the-id-token"}};
  CognitoIdentity cognito(config);
  Credentials identity =
      cognito.GetCredentialsForIdentity(cognito.GetId("eu-central-1:pool", logins), logins);

  // Signed with the identity's credentials, which the fake records as the access key checked
  // below.
  Credentials role =
      Sts(WithCredentials(identity))
          .AssumeRole("arn:aws:iam::123456789012:role/GlobalIdentityPoolSecops", "orvo");
  EXPECT_EQ(role.access_key_id, "ASIAROLE");
  EXPECT_EQ(role.secret_access_key, "role-secret");
  EXPECT_EQ(role.session_token, "role-session-token");

  Ssm ssm(WithCredentials(role));
  EXPECT_EQ(ssm.GetParameter("/bastion/instance-id", false), "i-0bastion");
  // Target instance, document name, document parameters and a reason. The fake's session values
  // are only checked to be present.
  StartSessionOutput session = ssm.StartSession(
      {"i-0bastion", "AWS-StartPortForwardingSessionToRemoteHost", {{"host", {"db"}}}, "why"});
  EXPECT_FALSE(session.session_id.empty());
  EXPECT_FALSE(session.stream_url.empty());
  EXPECT_FALSE(session.token_value.empty());

  auto assume = fake_.Requests("AssumeRole");
  ASSERT_EQ(assume.size(), 1u);
  EXPECT_EQ(assume[0]["access_key"], "ASIAIDENTITY");
  EXPECT_EQ(assume[0]["region"], "eu-central-1");
  EXPECT_EQ(assume[0]["params"]["RoleSessionName"], "orvo");
  auto get = fake_.Requests("GetParameter");
  ASSERT_EQ(get.size(), 1u);
  EXPECT_EQ(get[0]["access_key"], "ASIAROLE");
  EXPECT_EQ(get[0]["params"],
            nlohmann::json({{"Name", "/bastion/instance-id"}, {"WithDecryption", false}}));
}

TEST_F(FakeAwsTest, SessionIsResumedAndTerminated) {
  Ssm ssm(StaticConfig());
  EXPECT_EQ(ssm.ResumeSession("orvo-1"), "resumed-token-value");
  ssm.TerminateSession("orvo-1");
  for (const char* operation : {"ResumeSession", "TerminateSession"}) {
    auto requests = fake_.Requests(operation);
    ASSERT_EQ(requests.size(), 1u) << operation;
    EXPECT_EQ(requests[0]["params"], nlohmann::json({{"SessionId", "orvo-1"}})) << operation;
  }
  // A session that timed out answers without a token.
  nlohmann::json data = kData;
  // A null token makes the fake answer without one, which the client returns as an empty string.
  data["session"] = {{"ResumeTokenValue", nullptr}};
  fakeaws::FakeAws timed_out(data);
  Config config = StaticConfig();
  // Replaces the whole map, so calls go only to the second fake.
  config.endpoint_urls = {{"AWS_ENDPOINT_URL", timed_out.url()}};
  EXPECT_EQ(Ssm(config).ResumeSession("orvo-1"), "");
}

TEST_F(FakeAwsTest, BadSignatureInEachProtocolKeepsSecretsOut) {
  Config config = StaticConfig("wrong-secret");
  // A session token is added so that its absence from error text can be checked.
  config.credentials = StaticCredentialsProvider({"AKIDSTATIC", "wrong-secret", "a-session-token"});
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* prefix;
  };
  // One call per wire protocol the clients use: JSON, query, REST with XML, and REST with JSON.
  const Case cases[] = {
      {"json", [&] { Ssm(config).GetParameter("/bastion/instance-id", false); },
       "SSM GetParameter: "},
      {"query", [&] { Sts(config).AssumeRole("arn:aws:iam::1:role/x", "orvo"); },
       "STS AssumeRole: "},
      {"rest-xml", [&] { S3(config).GetObject("orvo-releases", "no-checksum", 1024); },
       "S3 GetObject: "},
      {"rest-json", [&] { Lambda(config).UpdateFunctionCode("resize", "zip"); },
       "Lambda UpdateFunctionCode: "},
  };
  for (const Case& c : cases) {
    // Neither the token nor the wrong secret may appear in what().
    EXPECT_THAT(c.call, ThrowsErrorText<ServiceError>(AllOf(HasSubstr(c.prefix),
                                                            Not(HasSubstr("a-session-token")),
                                                            Not(HasSubstr("wrong-secret")))))
        << c.name;
    // message() is checked on its own, since it is a separate accessor from what().
    EXPECT_THAT(c.call, ::testing::Throws<ServiceError>(::testing::Property(
                            &ServiceError::message, Not(HasSubstr("a-session-token")))))
        << c.name;
  }
  // The fake refused them for what they are: a token it does not know.
  for (const auto& request : fake_.Requests()) {
    // None of the calls succeeded at the fake.
    EXPECT_NE(request["status"], 200) << request.dump();
  }
}

TEST_F(FakeAwsTest, WrongSecretIsASignatureMismatch) {
  try {
    Ssm(StaticConfig("wrong")).GetParameter("/bastion/instance-id", false);
    FAIL() << "no error";
  } catch (const ServiceError& e) {
    // JSON protocol services name a signature mismatch InvalidSignatureException, while the query
    // protocol's STS uses SignatureDoesNotMatch, as checked below.
    EXPECT_EQ(e.code(), "InvalidSignatureException");
    // The service quotes the canonical request; the token would be in it.
    EXPECT_THAT(e.message(), HasSubstr("The Canonical String for this request should have been"));
  }
  EXPECT_THAT([this] { Sts(StaticConfig("wrong")).AssumeRole("arn:aws:iam::1:role/x", "orvo"); },
              ThrowsErrorText<ServiceError>(StartsWith("STS AssumeRole: SignatureDoesNotMatch: ")));
}

TEST_F(FakeAwsTest, SessionTokenIsQuotedByTheServiceButRedacted) {
  // The fake knows the key with this token, but the secret is wrong: the answer quotes the
  // canonical request, which carries the token.
  fakeaws::FakeAws fake(nlohmann::json{
      {"keys", {{"ASIATEMP", {{"secret", "right"}, {"session_token", "tok-123456"}}}}}});
  // Key and token match what the fake knows, so it gets as far as comparing signatures and quotes
  // the canonical request.
  Config config{"eu-central-1",
                StaticCredentialsProvider({"ASIATEMP", "wrong", "tok-123456"}),
                {{"AWS_ENDPOINT_URL", fake.url()}}};
  try {
    Ssm(config).GetParameter("/x", false);
    FAIL() << "no error";
  } catch (const ServiceError& e) {
    EXPECT_EQ(e.code(), "InvalidSignatureException");
    // The quoted header keeps its name, with its value shown as "[redacted]".
    EXPECT_THAT(e.what(), HasSubstr("x-amz-security-token:[redacted]"));
    EXPECT_THAT(e.what(), Not(HasSubstr("tok-123456")));
  }
}

TEST_F(FakeAwsTest, ServiceErrorsCarryCodeAndMessage) {
  EXPECT_THAT([&] { Ssm(StaticConfig()).GetParameter("/missing", false); },
              ThrowsErrorText<ServiceError>("SSM GetParameter: ParameterNotFound"));
  try {
    Sts(StaticConfig()).AssumeRole("arn:aws:iam::999:role/x", "orvo");
    FAIL() << "no error";
  } catch (const ServiceError& e) {
    // The message is the service's own, quoting the caller's access key and the role ARN.
    EXPECT_STREQ(e.what(),
                 "STS AssumeRole: AccessDenied: User: AKIDSTATIC is not authorized to perform: "
                 "sts:AssumeRole on resource: arn:aws:iam::999:role/x");
    // status() carries the HTTP status: 403 here, and 404 for a missing S3 key below.
    EXPECT_EQ(e.status(), 403);
  }
  try {
    S3(StaticConfig()).GetObjectAttributes("orvo-releases", "nothing", {"Checksum"});
    FAIL() << "no error";
  } catch (const ServiceError& e) {
    EXPECT_STREQ(e.what(), "S3 GetObjectAttributes: NoSuchKey: The specified key does not exist.");
    EXPECT_EQ(e.status(), 404);
  }
}

TEST_F(FakeAwsTest, S3AttributesAndContent) {
  S3 s3(StaticConfig());
  // Only the requested attribute names are sent, in the x-amz-object-attributes header.
  ObjectAttributes attributes =
      s3.GetObjectAttributes("orvo-releases", "orvo_builds/latest/orvo_linux_amd64", {"Checksum"});
  ASSERT_TRUE(attributes.checksum);
  // Base64 of SHA-256("new build").
  EXPECT_EQ(attributes.checksum->sha256, "mJP0awTyuJBH2sSGCXj0ARFLQfIK7fmrrBp7shhJYyE=");
  EXPECT_EQ(s3.GetObject("orvo-releases", "orvo_builds/latest/orvo_linux_amd64", 1024),
            "new build");
  // A key with a space, plus, equals and ampersand must survive path encoding and still find the
  // object.
  EXPECT_EQ(s3.GetObject("orvo-releases", "odd key/a+b=c&d", 1024), "odd");
  // An object stored with a null checksum yields attributes whose checksum is empty.
  EXPECT_FALSE(s3.GetObjectAttributes("orvo-releases", "no-checksum", {"Checksum"}).checksum);

  auto requests = fake_.Requests("GetObjectAttributes");
  ASSERT_EQ(requests.size(), 2u);
  // Path-style addressing: the bucket is the first path segment rather than part of the host.
  EXPECT_EQ(requests[0]["path"], "/orvo-releases/orvo_builds/latest/orvo_linux_amd64");
  // A query parameter without a value is sent as "name=", since the query is written as name,
  // equals, value.
  EXPECT_EQ(requests[0]["query"], "attributes=");
  EXPECT_EQ(requests[0]["headers"]["x-amz-object-attributes"], "Checksum");
}

TEST(FakeAwsBounds, AnswersPastTheirBoundAreRefused) {
  // An API answer past the bound, one just under it, and an object past it that a download
  // takes.
  const std::string large(kMaxAnswerBytes, 'v');
  // This one is 1024 bytes short, so the JSON around the value still fits.
  const std::string fits(kMaxAnswerBytes - 1024, 'v');
  const std::string object(kMaxAnswerBytes + 1, 'o');
  fakeaws::FakeAws fake({{"keys", {{"AKIDSTATIC", {{"secret", "static/secret+key"}}}}},
                         {"parameters", {{"/big", large}, {"/fits", fits}}},
                         {"objects", {{"orvo-releases/big", {{"content", object}}}}}});
  Config config{"eu-central-1",
                StaticCredentialsProvider({"AKIDSTATIC", "static/secret+key", ""}),
                {{"AWS_ENDPOINT_URL", fake.url()}}};
  EXPECT_THAT(
      [&] { Ssm(config).GetParameter("/big", false); },
      ThrowsErrorText("SSM GetParameter: send request: answer body larger than 2097152 bytes"));
  EXPECT_EQ(Ssm(config).GetParameter("/fits", false), fits);
  // A download takes its bound from the caller, so an object past the answer bound is fetched when
  // the call allows its full size; one byte less fails.
  EXPECT_EQ(S3(config).GetObject("orvo-releases", "big", object.size()), object);
  EXPECT_THAT([&] { S3(config).GetObject("orvo-releases", "big", object.size() - 1); },
              ThrowsErrorText("S3 GetObject: send request: answer body larger than " +
                              std::to_string(object.size() - 1) + " bytes"));
}

TEST_F(FakeAwsTest, RestJsonLambda) {
  // The explicit length 8 keeps the bytes after the NUL; without it, the string would end after 4
  // bytes.
  Lambda(StaticConfig()).UpdateFunctionCode("resize", std::string("PK\x03\x04\0zip", 8));
  auto requests = fake_.Requests("UpdateFunctionCode");
  ASSERT_EQ(requests.size(), 1u);
  // The fake saw all 8 bytes, so the body kept the NUL and what follows it.
  EXPECT_EQ(requests[0]["params"]["ZipFile"]["size"], 8);
  EXPECT_EQ(requests[0]["params"]["FunctionName"], "resize");
  EXPECT_THAT(
      [this] {
        // A full ARN for which the fake has no function.
        Lambda(StaticConfig())
            .UpdateFunctionCode("arn:aws:lambda:eu-central-1:1:function:none", "z");
      },
      ThrowsErrorText<ServiceError>(
          StartsWith("Lambda UpdateFunctionCode: ResourceNotFoundException")));
}

TEST_F(FakeAwsTest, CallsThatCannotBeMade) {
  Config no_region = StaticConfig();
  // An empty region fails the region check before any request is sent.
  no_region.region.clear();
  Config no_credentials{"eu-central-1",
                        MissingCredentialsProvider("no cloud credentials found"),
                        {{"AWS_ENDPOINT_URL", fake_.url()}}};
  Config closed = StaticConfig();
  // Port 1 on loopback, where nothing is expected to listen, so the call fails in transport.
  closed.endpoint_urls["AWS_ENDPOINT_URL"] = "http://127.0.0.1:1";
  struct Case {
    Config config;
    const char* error;
  };
  for (const Case& c :
       {Case{no_region, "STS AssumeRole: an AWS region is required, but was not found"},
        Case{no_credentials, "STS AssumeRole: no cloud credentials found"}}) {
    // Each error carries the service and operation prefix, whether it came from the region check
    // or from the credential provider.
    EXPECT_THAT([&] { Sts(c.config).AssumeRole("arn:aws:iam::1:role/x", "orvo"); },
                ThrowsErrorText(c.error));
  }
  EXPECT_THAT([&] { Sts(closed).AssumeRole("arn:aws:iam::1:role/x", "orvo"); },
              ThrowsErrorText(HasSubstr("STS AssumeRole: send request: ")));
  // None of these calls reached the fake.
  EXPECT_TRUE(fake_.Requests().empty());
}

}  // namespace
}  // namespace orvo::aws
