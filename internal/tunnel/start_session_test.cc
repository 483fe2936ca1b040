/*
 * Runs InitiateSession against a fake AWS endpoint fed from a JSON table of keys, parameters and a
 * session answer. It checks both the returned description and the exact requests the fake
 * recorded. A second test injects one service error per step and checks the thrown text and how
 * many StartSession calls were made.
 */
#include "internal/tunnel/start_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/aws/service_error.h"
#include "testing/fakeaws/fakeaws.h"

namespace orvo::tunnel {
namespace {

// The fake's data: the role's key with its secret and token, the bastion parameter, and the fields
// StartSession answers with.
const nlohmann::json kData = {
    {"keys", {{"ASIAROLE", {{"secret", "role-secret"}, {"session_token", "role-token"}}}}},
    {"parameters", {{"/bastion/instance-id", "i-0bastion"}}},
    {"session",
     {{"SessionId", "orvo-0a1b2c"},
      {"StreamUrl", "wss://ssmmessages.eu-west-1.amazonaws.com/v1/data-channel/orvo-0a1b2c"},
      {"TokenValue", "stream-token"}}},
};

// Points the SSM client at the fake through the AWS_ENDPOINT_URL_SSM entry, with static
// credentials that match the key listed in kData.
aws::Ssm RoleSsm(const fakeaws::FakeAws& fake) {
  return aws::Ssm(
      aws::Config{"eu-west-1",
                  aws::StaticCredentialsProvider({"ASIAROLE", "role-secret", "role-token"}),
                  {{"AWS_ENDPOINT_URL_SSM", fake.url()}}});
}

TEST(InitiateSession, StartsPortForwardingThroughTheBastion) {
  fakeaws::FakeAws fake(kData);
  SessionDescription session = InitiateSession(RoleSsm(fake), "db.internal", "3306", "53127");
  EXPECT_EQ(session.session_id, "orvo-0a1b2c");
  EXPECT_EQ(session.stream_url,
            "wss://ssmmessages.eu-west-1.amazonaws.com/v1/data-channel/orvo-0a1b2c");
  EXPECT_EQ(session.token_value, "stream-token");
  EXPECT_EQ(session.target, "i-0bastion");
  // client_id is random, so only its version-4 UUID shape is checked.
  EXPECT_THAT(session.client_id,
              ::testing::MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                      "[0-9a-f]{12}"));

  auto get = fake.Requests("GetParameter");
  ASSERT_EQ(get.size(), 1u);
  EXPECT_EQ(get[0]["params"],
            nlohmann::json({{"Name", "/bastion/instance-id"}, {"WithDecryption", false}}));
  auto start = fake.Requests("StartSession");
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0]["region"], "eu-west-1");
  // The expected Parameters object lists localPortNumber before portNumber because nlohmann::json
  // objects keep their keys sorted.
  EXPECT_EQ(
      start[0]["params"],
      nlohmann::json(
          {{"Target", "i-0bastion"},
           {"DocumentName", "AWS-StartPortForwardingSessionToRemoteHost"},
           {"Parameters",
            {{"host", {"db.internal"}}, {"localPortNumber", {"53127"}}, {"portNumber", {"3306"}}}},
           {"Reason", "orvo: Tunnel to db.internal:3306"}}));
}

TEST(InitiateSession, ErrorsOfEachStepPropagateUnchanged) {
  struct Case {
    const char* name;
    nlohmann::json errors;
    const char* text;
    // How many StartSession requests the fake saw: 0 when the parameter read fails first, 1 when
    // StartSession itself is refused.
    size_t start_calls;
  };
  const Case cases[] = {
      {"no bastion parameter",
       {{"GetParameter", {{"status", 400}, {"code", "ParameterNotFound"}}}},
       "SSM GetParameter: ParameterNotFound",
       0},
      {"session refused",
       {{"StartSession",
         {{"status", 400}, {"code", "AccessDeniedException"}, {"message", "not allowed"}}}},
       "SSM StartSession: AccessDeniedException: not allowed",
       1},
  };
  for (const Case& c : cases) {
    // Each case copies kData and adds one errors entry, so only the named action fails.
    nlohmann::json data = kData;
    data["errors"] = c.errors;
    fakeaws::FakeAws fake(data);
    try {
      InitiateSession(RoleSsm(fake), "h", "1", "2");
      // Reached only when InitiateSession returned without throwing a ServiceError.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const aws::ServiceError& e) {
      EXPECT_STREQ(e.what(), c.text) << c.name;
    }
    // Checked after the catch as well, so a GetParameter failure is shown to stop the flow before
    // StartSession is called.
    EXPECT_EQ(fake.Requests("StartSession").size(), c.start_calls) << c.name;
  }
}

}  // namespace
}  // namespace orvo::tunnel
