/*
 * Wraps the ECS task-definition and service calls, passing task definitions and service lists on
 * as raw JSON. Before a described task definition or service list is returned, small predicates
 * check that each member a deploy reads is absent or of the expected JSON type. A bad answer then
 * fails with the client's Describe prefix. IsListOf applies an item test to every element, and
 * IsAbsentOr applies a test only when the key exists.
 */
#include "internal/aws/ecs.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "internal/aws/json_protocol.h"
#include "internal/encoding/json.h"
#include "internal/error.h"

namespace orvo::aws {
namespace {

using nlohmann::json;

// The members a deploy reads are each absent or of their type: a member of another type makes
// the answer malformed, rather than reaching the reader as the JSON library's exception.
bool IsAbsentOr(const json& object, const char* key, bool (*test)(const json&)) {
  // Example: {"name": 5} fails IsAbsentOr(value, "name", IsString), while {} passes because the
  // key is absent.
  auto it = object.find(key);
  return it == object.end() || test(*it);
}

bool IsString(const json& value) { return value.is_string(); }

// ECS counts are 32-bit; adding them up can then never overflow.
bool IsCount(const json& value) {
  // Example: 3000000000 is an integer but above the int32 maximum, so it is rejected; -1 fails the
  // lower bound.
  return value.is_number_integer() && value.get<int64_t>() >= 0 &&
         value.get<int64_t>() <= std::numeric_limits<int32_t>::max();
}

template <bool (*Item)(const json&)>
bool IsListOf(const json& value) {
  // An empty array passes, since all_of over no elements is true.
  return value.is_array() && std::all_of(value.begin(), value.end(), Item);
}

// What a deploy reads of a container; the rest goes back unchanged in the registration.
bool IsContainer(const json& value) {
  return value.is_object() && IsAbsentOr(value, "name", IsString) &&
         IsAbsentOr(value, "image", IsString);
}

bool IsDeployment(const json& value) {
  return value.is_object() && IsAbsentOr(value, "status", IsString) &&
         IsAbsentOr(value, "desiredCount", IsCount) && IsAbsentOr(value, "runningCount", IsCount);
}

bool IsService(const json& value) {
  return value.is_object() && IsAbsentOr(value, "deployments", IsListOf<IsDeployment>);
}

}  // namespace

nlohmann::json Ecs::DescribeTaskDefinition(const std::string& task_definition) const {
  nlohmann::json answer =
      CallJson(client_, "DescribeTaskDefinition", {{"taskDefinition", task_definition}});
  auto definition = answer.find("taskDefinition");
  // A taskDefinition that is not an object counts the same as a missing one.
  if (definition == answer.end() || !definition->is_object()) {
    throw Error(client_.Describe("DescribeTaskDefinition") + ": answer has no task definition");
  }
  if (!IsAbsentOr(*definition, "containerDefinitions", IsListOf<IsContainer>)) {
    throw Error(client_.Describe("DescribeTaskDefinition") + ": malformed answer");
  }
  // Moves the object out of the local answer instead of copying it.
  return std::move(*definition);
}

std::string Ecs::RegisterTaskDefinition(const nlohmann::json& input) const {
  nlohmann::json answer = CallJson(client_, "RegisterTaskDefinition", input);
  // Only taskDefinitionArn inside taskDefinition is read; the rest of the answer is dropped.
  std::string arn =
      encoding::JsonString(encoding::JsonMember(answer, "taskDefinition"), "taskDefinitionArn");
  if (arn.empty()) {
    throw Error(client_.Describe("RegisterTaskDefinition") + ": answer has no task definition ARN");
  }
  return arn;
}

void Ecs::UpdateService(const UpdateServiceInput& input) const {
  nlohmann::json request = {{"cluster", input.cluster},
                            {"service", input.service},
                            {"forceNewDeployment", input.force_new_deployment}};
  // The key is left out entirely when empty, so the service keeps its current task definition
  // instead of being sent an empty string.
  if (!input.task_definition.empty()) request["taskDefinition"] = input.task_definition;
  // The answer is not read; only the call itself matters.
  CallJson(client_, "UpdateService", request);
}

nlohmann::json Ecs::DescribeServices(const std::string& cluster, const std::string& service) const {
  nlohmann::json answer =
      CallJson(client_, "DescribeServices", {{"cluster", cluster}, {"services", {service}}});
  auto services = answer.find("services");
  // A missing services key yields an empty array, the same shape as a service that was not found.
  if (services == answer.end()) return nlohmann::json::array();
  if (!IsListOf<IsService>(*services)) {
    throw Error(client_.Describe("DescribeServices") + ": malformed answer");
  }
  return std::move(*services);
}

}  // namespace orvo::aws
