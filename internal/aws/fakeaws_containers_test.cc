// The registry, container-service and secret calls end to end against testing/fakeaws, which
// checks each signature with the vendor's own signer and each input against its models.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "internal/aws/ecr.h"
#include "internal/aws/ecs.h"
#include "internal/aws/secrets_manager.h"
#include "internal/aws/service_error.h"
#include "testing/fakeaws/fakeaws.h"
#include "testing/matchers/error_text.h"

namespace orvo::aws {
namespace {

using nlohmann::json;
using ::orvo::testing_support::ThrowsErrorText;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The service takes version ids of at least 32 characters.
const std::string kVersionId = "01234567-89ab-cdef-0123-456789abcdef";

// The one task definition the fake holds. A describe must return it unchanged, including the
// members the client does not use.
const json kDefinition = {
    {"family", "api"},
    {"containerDefinitions", {{{"name", "api"}, {"image", "repo/api:1.0.0"}}}},
    {"compatibilities", {"EC2", "FARGATE"}}};

// The fake's state: the key pair it checks signatures against, one registry token, the definition
// under its family, and the answers for service "api" in cluster "prod" in the order given. It
// also holds secrets, where "pinned" has values only under a stage and under a version id.
const json kData = {
    {"keys", {{"AKIDSTATIC", {{"secret", "static/secret+key"}}}}},
    {"registry",
     {{"authorizationData",
       {{{"authorizationToken", "QVdTOnB3"}, {"proxyEndpoint", "https://registry.example"}}}}}},
    {"task_definitions", {{"api", kDefinition}}},
    {"services",
     {{"prod/api",
       {{{{"status", "PRIMARY"}, {"desiredCount", 2}, {"runningCount", 1}}},
        {{{"status", "PRIMARY"}, {"desiredCount", 2}, {"runningCount", 2}}}}}}},
    {"secrets",
     {{"db", "current-value"}, {"pinned", {{"AWSPREVIOUS", "old-value"}, {kVersionId, "by-id"}}}}},
};

class FakeAwsContainersTest : public ::testing::Test {
 protected:
  // Static keys match the fake's key pair, and the global endpoint variable sends every service to
  // the fake. The region still goes into signatures and into the ARNs the fake answers with.
  Config StaticConfig() const {
    return Config{"eu-central-1",
                  StaticCredentialsProvider({"AKIDSTATIC", "static/secret+key", ""}),
                  {{"AWS_ENDPOINT_URL", fake_.url()}}};
  }

  // Each test gets its own fake, constructed from kData.
  fakeaws::FakeAws fake_{kData};
};

TEST_F(FakeAwsContainersTest, RegistryToken) {
  std::vector<AuthorizationData> entries = Ecr(StaticConfig()).GetAuthorizationToken();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].authorization_token, "QVdTOnB3");
  EXPECT_EQ(entries[0].proxy_endpoint, "https://registry.example");
  // The fake records each request by operation. This operation takes no input, so its parameters
  // are an empty object.
  auto requests = fake_.Requests("GetAuthorizationToken");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["status"], 200);
  EXPECT_EQ(requests[0]["params"], json::object());
}

TEST_F(FakeAwsContainersTest, TaskDefinitionRoundTripAndServicePolls) {
  Ecs ecs(StaticConfig());
  json definition = ecs.DescribeTaskDefinition("api");
  EXPECT_EQ(definition, kDefinition);
  std::string first = ecs.RegisterTaskDefinition(
      {{"family", "api"}, {"containerDefinitions", definition["containerDefinitions"]}});
  // Registering the same family twice gives revisions 1 and 2, and the ARN carries the config's
  // region.
  std::string second = ecs.RegisterTaskDefinition(
      {{"family", "api"}, {"containerDefinitions", definition["containerDefinitions"]}});
  EXPECT_EQ(first, "arn:aws:ecs:eu-central-1:123456789012:task-definition/api:1");
  EXPECT_EQ(second, "arn:aws:ecs:eu-central-1:123456789012:task-definition/api:2");

  // The members are cluster, service, whether to force a new deployment, and a task definition. An
  // empty task definition is left out of the request, as checked below.
  ecs.UpdateService({"prod", "api", true, first});
  ecs.UpdateService({"prod", "api", false, ""});
  auto updates = fake_.Requests("UpdateService");
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[0]["params"], json({{"cluster", "prod"},
                                        {"service", "api"},
                                        {"forceNewDeployment", true},
                                        {"taskDefinition", first}}));
  EXPECT_FALSE(updates[1]["params"].contains("taskDefinition"));

  // The sequence of answers, then its last one again.
  for (int running : {1, 2, 2}) {
    json services = ecs.DescribeServices("prod", "api");
    ASSERT_EQ(services.size(), 1u);
    EXPECT_EQ(services[0]["deployments"][0]["runningCount"], running);
  }
  // A service the fake does not know gives an empty list, not an error.
  EXPECT_TRUE(ecs.DescribeServices("prod", "other").empty());
}

// A task definition of one container "api" with the members given.
json Container(json members) {
  // The name is set after the caller's members, so the container is always named "api".
  members["name"] = "api";
  return {{"containerDefinitions", {members}}};
}

// Answers whose members have the wrong type must fail as malformed. Environment and secrets
// entries of any shape pass through untouched.
TEST(FakeAwsContainers, MembersOfAnotherTypeMakeAMalformedAnswer) {
  const json ok_deployment = {{"status", "PRIMARY"}, {"desiredCount", 2}, {"runningCount", 2}};
  // Each one breaks the shape the client reads: the container list, a container, or its name or
  // image.
  const std::pair<const char*, json> definitions[] = {
      {"containers-object", {{"containerDefinitions", {{"name", "api"}}}}},
      {"container-string", {{"containerDefinitions", {"api"}}}},
      {"name-number", {{"containerDefinitions", {{{"name", 5}, {"image", "repo/api:1"}}}}}},
      {"image-null", {{"containerDefinitions", {{{"name", "api"}, {"image", nullptr}}}}}},
  };
  // A deploy reads no environment or secrets: a local run checks them where it reads them.
  const std::pair<const char*, json> taken[] = {
      {"environment-number", Container({{"environment", 5}})},
      {"environment-object", Container({{"environment", {{"name", "A"}, {"value", "1"}}}})},
      {"variable-string", Container({{"environment", {"A=1"}}})},
      {"variable-nameless", Container({{"environment", {{{"value", "1"}}}}})},
      {"variable-name-number", Container({{"environment", {{{"name", 1}, {"value", "1"}}}}})},
      {"variable-value-number", Container({{"environment", {{{"name", "A"}, {"value", 1}}}}})},
      {"secrets-object", Container({{"secrets", {{"name", "S"}, {"valueFrom", "arn"}}}})},
      {"secret-nameless", Container({{"secrets", {{{"valueFrom", "arn"}}}}})},
      {"secret-without-reference", Container({{"secrets", {{{"name", "S"}}}}})},
      {"secret-reference-array", Container({{"secrets", {{{"name", "S"}, {"valueFrom", {"a"}}}}}})},
      {"typed", Container({{"environment", {{{"name", "A"}, {"value", "1"}}, {{"name", "EMPTY"}}}},
                           {"secrets", {{{"name", "S"}, {"valueFrom", "arn"}}}}})},
  };
  // Each is one answer's deployment list. "running-huge" is 2^31, one past the largest 32-bit
  // signed value, and "desired-unsigned" is the largest 64-bit unsigned value.
  const std::pair<const char*, json> deployments[] = {
      {"deployments-object", ok_deployment},
      {"deployment-string", {"PRIMARY"}},
      {"status-number", {{{"status", 1}}}},
      {"desired-string", {{{"status", "PRIMARY"}, {"desiredCount", "2"}}}},
      {"running-float", {{{"runningCount", 2.5}}}},
      {"running-negative", {{{"runningCount", -1}}}},
      {"running-huge", {{{"runningCount", int64_t{1} << 31}}}},
      {"desired-unsigned", {{{"desiredCount", std::numeric_limits<uint64_t>::max()}}}},
  };
  json data = kData;
  for (const auto& [name, definition] : definitions) data["task_definitions"][name] = definition;
  for (const auto& [name, definition] : taken) data["task_definitions"][name] = definition;
  // Wrapped in a list, each becomes a sequence of one answer stored under "prod/<name>".
  for (const auto& [name, list] : deployments)
    data["services"][std::string("prod/") + name] = {list};
  // One answer with two deployments, the second holding only a zero running count; it must be
  // accepted.
  data["services"]["prod/fine"] = {{ok_deployment, {{"runningCount", 0}}}};
  // Built here rather than in the fixture because its data differs from kData.
  fakeaws::FakeAws fake(data);
  Ecs ecs(Config{"eu-central-1",
                 StaticCredentialsProvider({"AKIDSTATIC", "static/secret+key", ""}),
                 {{"AWS_ENDPOINT_URL", fake.url()}}});
  for (const auto& [name, definition] : definitions) {
    EXPECT_THAT([&] { ecs.DescribeTaskDefinition(name); },
                ThrowsErrorText("ECS DescribeTaskDefinition: malformed answer"))
        << name;
  }
  for (const auto& [name, list] : deployments) {
    EXPECT_THAT([&] { ecs.DescribeServices("prod", name); },
                ThrowsErrorText("ECS DescribeServices: malformed answer"))
        << name;
  }
  EXPECT_EQ(ecs.DescribeServices("prod", "fine")[0]["deployments"].size(), 2u);
  // Accepted definitions come back equal to what was stored, unknown shapes and all.
  for (const auto& [name, definition] : taken) {
    EXPECT_EQ(ecs.DescribeTaskDefinition(name), definition) << name;
  }
}

TEST_F(FakeAwsContainersTest, ContainerServiceErrors) {
  Ecs ecs(StaticConfig());
  // An unknown family fails with the service's own code, prefixed by service and operation.
  EXPECT_THAT([&] { ecs.DescribeTaskDefinition("missing"); },
              ThrowsErrorText<ServiceError>(
                  StartsWith("ECS DescribeTaskDefinition: ClientException: Unable to describe")));
  EXPECT_THAT(
      [&] {
        ecs.UpdateService({"prod", "missing", false, ""});
      },
      ThrowsErrorText<ServiceError>(StartsWith("ECS UpdateService: ServiceNotFoundException")));
  // The vendor's model refuses a registration without containers.
  EXPECT_THAT(
      [&] {
        // Only the prefix is checked, since the refusal text comes from the vendor's model.
        ecs.RegisterTaskDefinition({{"family", "api"}});
      },
      ThrowsErrorText<ServiceError>(StartsWith("ECS RegisterTaskDefinition: ")));
}

TEST_F(FakeAwsContainersTest, SecretValuesByStageAndVersion) {
  SecretsManager secrets(StaticConfig());
  // An empty stage and version id are left out, so only the members that are set reach the
  // request, as the recorded parameters show.
  EXPECT_EQ(secrets.GetSecretValue({"db", "", ""}), "current-value");
  EXPECT_EQ(secrets.GetSecretValue({"pinned", "AWSPREVIOUS", ""}), "old-value");
  EXPECT_EQ(secrets.GetSecretValue({"pinned", "", kVersionId}), "by-id");
  auto requests = fake_.Requests("GetSecretValue");
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1]["params"], json({{"SecretId", "pinned"}, {"VersionStage", "AWSPREVIOUS"}}));
  EXPECT_EQ(requests[2]["params"], json({{"SecretId", "pinned"}, {"VersionId", kVersionId}}));
  EXPECT_THAT(
      [&] {
        // With neither stage nor version id there is no current value, and the error must not
        // quote the value held under another stage.
        secrets.GetSecretValue({"pinned", "", ""});
      },
      ThrowsErrorText<ServiceError>(
          AllOf(StartsWith("Secrets Manager GetSecretValue: ResourceNotFoundException"),
                Not(HasSubstr("old-value")))));
}

}  // namespace
}  // namespace orvo::aws
