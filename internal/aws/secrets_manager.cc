#include "internal/aws/secrets_manager.h"

#include "internal/aws/json_protocol.h"

namespace orvo::aws {

std::optional<std::string> SecretsManager::GetSecretValue(const GetSecretValueInput& input) const {
  nlohmann::json request = {{"SecretId", input.secret_id}};
  if (!input.version_stage.empty()) request["VersionStage"] = input.version_stage;
  if (!input.version_id.empty()) request["VersionId"] = input.version_id;
  nlohmann::json answer = CallJson(client_, "GetSecretValue", request);
  auto value = answer.find("SecretString");
  if (value == answer.end() || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

}  // namespace orvo::aws
