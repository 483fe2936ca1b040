// The JSON 1.1 protocol (Cognito Identity, SSM, ECS, ECR, Secrets Manager): POST "/" with the
// operation in X-Amz-Target and the input as a JSON object.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "internal/aws/client.h"

namespace orvo::aws {

struct CallOptions {
  bool sign = true;
  std::vector<std::string> secrets;  // see Request::secrets
};

// The answer's JSON object ({} for an empty body). Errors as Client::Call, and orvo::Error
// "<service> <operation>: malformed answer" for a body that is no JSON object or nests deeper
// than encoding::kMaxJsonDepth levels.
nlohmann::json CallJson(const Client& client, std::string_view operation,
                        const nlohmann::json& input, const CallOptions& options = {});

}  // namespace orvo::aws
