// ECS: task definitions and services. Task definitions travel as the service's own JSON, so
// that a described definition can be registered again field by field without a model of it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "internal/aws/client.h"

namespace orvo::aws {

struct UpdateServiceInput {
  std::string cluster;
  std::string service;
  bool force_new_deployment = false;
  std::string task_definition;  // empty: the service keeps its current one
};

class Ecs {
 public:
  explicit Ecs(Config config) : client_(std::move(config), kEcs) {}

  // The answer's "taskDefinition" object (family, family:revision or ARN). An answer without
  // one is an error, and so is one whose containers or their names or images are of another JSON
  // type ("ECS DescribeTaskDefinition: malformed answer"); the rest is passed on as it came.
  nlohmann::json DescribeTaskDefinition(const std::string& task_definition) const;
  // Registers `input` (the request object); returns the new revision's taskDefinitionArn.
  std::string RegisterTaskDefinition(const nlohmann::json& input) const;
  void UpdateService(const UpdateServiceInput& input) const;
  // The answer's "services" list (may be empty when the service is missing). A list whose
  // services, deployments, statuses or counts are of another type (or a count outside 0 to
  // 2^31-1) is an error ("ECS DescribeServices: malformed answer").
  nlohmann::json DescribeServices(const std::string& cluster, const std::string& service) const;

 private:
  Client client_;
};

}  // namespace orvo::aws
