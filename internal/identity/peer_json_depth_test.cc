// Every parse of a peer's JSON, with a value nested far past the bound somewhere inside: each
// site refuses it with its own malformed-answer error, and takes the same answer nested as real
// answers are.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "internal/auth/token_endpoint.h"
#include "internal/aws/ecs.h"
#include "internal/aws/ssm.h"
#include "internal/encoding/base64.h"
#include "internal/error.h"
#include "internal/identity/jwt.h"
#include "internal/identity/key_set.h"
#include "internal/tunnel/session/handshake.h"
#include "testing/fakeaws/fakeaws.h"
#include "testing/keyset/test_key_set.h"

namespace orvo::identity {
namespace {

using nlohmann::json;

// The test's own JSON library copies and prints recursively too: the sites that need a peer
// of the test's making take this depth, the others far more.
constexpr int kDeepForPeers = 200;
constexpr int kDeep = 100000;
constexpr int kRealistic = 5;

std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The fake cloud with `data` besides its keys, and a client configuration for it.
struct Cloud {
  explicit Cloud(json data)
      : fake([&] {
          data["keys"] = {{"AKIDSTATIC", {{"secret", "static/secret+key"}}}};
          return data;
        }()) {}
  aws::Config Config() const {
    return {"eu-central-1",
            aws::StaticCredentialsProvider({"AKIDSTATIC", "static/secret+key", ""}),
            {{"AWS_ENDPOINT_URL", fake.url()}}};
  }
  fakeaws::FakeAws fake;
};

std::string Jwt(const std::string& header, const std::string& claims) {
  return encoding::Base64UrlEncode(header) + "." + encoding::Base64UrlEncode(claims) + ".c2ln";
}

struct Site {
  const char* name;
  int deep;
  // Reads a peer's answer that holds `value`, JSON text, as one of its members.
  std::function<void(const std::string& value)> read;
  std::string error;
  // What reading the realistic answer gives: none, or an error past its parse.
  std::string taken = "";
};

TEST(PeerJsonDepth, EverySiteRefusesNestingPastTheBound) {
  const auto now = std::chrono::system_clock::now();
  const Site sites[] = {
      {"token answer", kDeep,
       [&](const std::string& value) {
         auth::ParseTokenAnswer(
             {200, "OK", R"({"access_token":"a","token_type":"Bearer","extra":)" + value + "}"},
             now);
       },
       "oauth2: cannot parse the token endpoint's answer"},
      {"ID token header", kDeep,
       [](const std::string& value) {
         ParseJwt(Jwt(R"({"kid":"key-1","alg":)" + value + "}", R"({"sub":"u"})"));
       },
       "token is malformed: could not JSON decode header"},
      {"ID token claims", kDeep,
       [](const std::string& value) {
         ParseJwt(Jwt(R"({"alg":"RS256","kid":"key-1"})", R"({"sub":)" + value + "}"));
       },
       "token is malformed: could not JSON decode claim"},
      {"key set", kDeepForPeers,
       [](const std::string& value) {
         testing_support::TestKeySet keys;
         keys.SetKeySet({{"keys", {{{"kid", "other"}, {"x", json::parse(value)}}}}});
         FetchKeySet(keys.issuer(), {}, keys.Options().https);
       },
       "fetching jwk set: the answer is not a JSON Web Key set"},
      {"task definition", kDeepForPeers,
       [](const std::string& value) {
         Cloud cloud(json{
             {"task_definitions",
              {{"api",
                {{"containerDefinitions", {{{"name", "api"}}}}, {"x", json::parse(value)}}}}}});
         aws::Ecs(cloud.Config()).DescribeTaskDefinition("api");
       },
       "ECS DescribeTaskDefinition: malformed answer"},
      {"services", kDeepForPeers,
       [](const std::string& value) {
         Cloud cloud(json{
             {"services", {{"prod/api", {{{{"status", "PRIMARY"}, {"x", json::parse(value)}}}}}}}});
         aws::Ecs(cloud.Config()).DescribeServices("prod", "api");
       },
       "ECS DescribeServices: malformed answer"},
      // A value of another type than a string, read past the parse.
      {"parameter", kDeepForPeers,
       [](const std::string& value) {
         Cloud cloud(json{{"parameters", {{"/p", json::parse(value)}}}});
         aws::Ssm(cloud.Config()).GetParameter("/p", false);
       },
       "SSM GetParameter: malformed answer", "SSM GetParameter: answer has no value"},
      {"agent handshake", kDeep,
       [](const std::string& value) {
         tunnel::session::AnswerHandshake(
             R"({"AgentVersion":"3.2.1705.0","RequestedClientActions":[{"ActionType":)"
             R"("SessionType","ActionParameters":{"SessionType":"Port","Properties":)"
             R"({"type":"LocalPortForwarding","x":)" +
             value + "}}}]}");
       },
       "handshake: request is no JSON object"},
  };
  for (const Site& site : sites) {
    try {
      site.read(Nested(site.deep));
      ADD_FAILURE() << site.name << ": taken";
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), site.error) << site.name;
    }
    std::string taken;
    try {
      site.read(Nested(kRealistic));
    } catch (const Error& e) {
      taken = e.what();
    }
    EXPECT_EQ(taken, site.taken) << site.name;
  }
}

}  // namespace
}  // namespace orvo::identity
