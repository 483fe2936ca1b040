#include "internal/aws/ecs.h"

#include "internal/aws/json_protocol.h"
#include "internal/error.h"

namespace orvo::aws {

nlohmann::json Ecs::DescribeTaskDefinition(const std::string& task_definition) const {
  nlohmann::json answer =
      CallJson(client_, "DescribeTaskDefinition", {{"taskDefinition", task_definition}});
  auto definition = answer.find("taskDefinition");
  if (definition == answer.end() || !definition->is_object()) {
    throw Error(client_.Describe("DescribeTaskDefinition") + ": answer has no task definition");
  }
  return *definition;
}

std::string Ecs::RegisterTaskDefinition(const nlohmann::json& input) const {
  nlohmann::json answer = CallJson(client_, "RegisterTaskDefinition", input);
  std::string arn =
      StringMember(answer.value("taskDefinition", nlohmann::json::object()), "taskDefinitionArn");
  if (arn.empty()) {
    throw Error(client_.Describe("RegisterTaskDefinition") + ": answer has no task definition ARN");
  }
  return arn;
}

void Ecs::UpdateService(const UpdateServiceInput& input) const {
  nlohmann::json request = {{"cluster", input.cluster},
                            {"service", input.service},
                            {"forceNewDeployment", input.force_new_deployment}};
  if (!input.task_definition.empty()) request["taskDefinition"] = input.task_definition;
  CallJson(client_, "UpdateService", request);
}

nlohmann::json Ecs::DescribeServices(const std::string& cluster, const std::string& service) const {
  nlohmann::json answer =
      CallJson(client_, "DescribeServices", {{"cluster", cluster}, {"services", {service}}});
  auto services = answer.find("services");
  return services != answer.end() && services->is_array() ? *services : nlohmann::json::array();
}

}  // namespace orvo::aws
