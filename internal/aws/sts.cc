/*
 * Assumes a role through the STS Query protocol and turns the Credentials element of the XML
 * answer into a Credentials value.
 */
#include "internal/aws/sts.h"

#include "internal/aws/query_protocol.h"
#include "internal/error.h"

namespace orvo::aws {

Credentials Sts::AssumeRole(const std::string& role_arn,
                            const std::string& role_session_name) const {
  XmlElement answer = CallQuery(client_, "AssumeRole",
                                {{"RoleArn", role_arn}, {"RoleSessionName", role_session_name}});
  const XmlElement* fields = answer.Find("AssumeRoleResult/Credentials");
  // The key id and the secret are required. An empty SessionToken is still accepted and passed
  // through empty.
  if (fields == nullptr || fields->TextAt("AccessKeyId").empty() ||
      fields->TextAt("SecretAccessKey").empty()) {
    throw Error(client_.Describe("AssumeRole") + ": answer has no credentials");
  }
  return Credentials{fields->TextAt("AccessKeyId"), fields->TextAt("SecretAccessKey"),
                     fields->TextAt("SessionToken")};
}

}  // namespace orvo::aws
