/*
 * Fetches registry sign-in tokens with one JSON call that sends an empty object. Each entry of the
 * answer's authorizationData list becomes one AuthorizationData.
 */
#include "internal/aws/ecr.h"

#include "internal/aws/json_protocol.h"
#include "internal/encoding/json.h"

namespace orvo::aws {

std::vector<AuthorizationData> Ecr::GetAuthorizationToken() const {
  nlohmann::json answer = CallJson(client_, "GetAuthorizationToken", nlohmann::json::object());
  std::vector<AuthorizationData> entries;
  auto list = answer.find("authorizationData");
  // A missing or non-array list yields an empty result rather than an error, so callers must
  // handle getting no entries.
  if (list == answer.end() || !list->is_array()) return entries;
  for (const nlohmann::json& entry : *list) {
    entries.push_back({encoding::JsonString(entry, "authorizationToken"),
                       encoding::JsonString(entry, "proxyEndpoint")});
  }
  return entries;
}

}  // namespace orvo::aws
