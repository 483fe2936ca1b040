/*
 * Makes a call in the JSON protocol: the input goes as the body, and the answer must be a JSON
 * object, with an empty body counting as an empty object.
 */
#include "internal/aws/json_protocol.h"

#include "internal/encoding/json.h"
#include "internal/error.h"

namespace orvo::aws {

nlohmann::json CallJson(const Client& client, std::string_view operation,
                        const nlohmann::json& input, const CallOptions& options) {
  Request request;
  request.operation = operation;
  request.headers = {
      {"Content-Type", "application/x-amz-json-1.1"},
      {"X-Amz-Target", std::string(client.service().target_prefix) + "." + std::string(operation)}};
  request.body = input.dump();
  request.sign = options.sign;
  request.secrets = options.secrets;
  HttpResponse response = client.Call(std::move(request));
  if (response.body.empty()) return nlohmann::json::object();
  nlohmann::json answer = encoding::ParseJson(response.body);
  if (!answer.is_object()) throw Error(client.Describe(operation) + ": malformed answer");
  return answer;
}

}  // namespace orvo::aws
