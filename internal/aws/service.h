// What the request path needs to know of each cloud service the tool talks to.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orvo::aws {

enum class Protocol {
  kJson,      // POST "/", JSON 1.1 body, operation in X-Amz-Target
  kQuery,     // POST "/", form-encoded Action and Version, XML answer
  kRestXml,   // operation in method and path, XML answer and errors (S3)
  kRestJson,  // operation in method and path, JSON body and answer
};

struct Service {
  std::string_view id;               // "Cognito Identity"; names the endpoint variable
  std::string_view signing_name;     // credential scope service, "cognito-identity"
  std::string_view endpoint_prefix;  // host label before the region, "cognito-identity"
  Protocol protocol;
  std::string_view target_prefix;  // kJson: X-Amz-Target is target_prefix + "." + operation
  std::string_view api_version;    // kQuery: the Version parameter
};

inline constexpr Service kCognitoIdentity{"Cognito Identity",          "cognito-identity",
                                          "cognito-identity",          Protocol::kJson,
                                          "AWSCognitoIdentityService", ""};
inline constexpr Service kSsm{"SSM", "ssm", "ssm", Protocol::kJson, "AmazonSSM", ""};
inline constexpr Service kSts{"STS", "sts", "sts", Protocol::kQuery, "", "2011-06-15"};
inline constexpr Service kS3{"S3", "s3", "s3", Protocol::kRestXml, "", ""};
inline constexpr Service kLambda{"Lambda", "lambda", "lambda", Protocol::kRestJson, "", ""};
inline constexpr Service kEcs{
    "ECS", "ecs", "ecs", Protocol::kJson, "AmazonEC2ContainerServiceV20141113", ""};
inline constexpr Service kEcr{
    "ECR", "ecr", "api.ecr", Protocol::kJson, "AmazonEC2ContainerRegistry_V20150921", ""};
inline constexpr Service kSecretsManager{"Secrets Manager", "secretsmanager", "secretsmanager",
                                         Protocol::kJson,   "secretsmanager", ""};

// Overrides the endpoint of every service that has no variable of its own.
inline constexpr std::string_view kGlobalEndpointVariable = "AWS_ENDPOINT_URL";

// Every service above.
std::span<const Service> KnownServices();

// The service's endpoint variable: "AWS_ENDPOINT_URL_" and the id in upper case with blanks as
// underscores ("AWS_ENDPOINT_URL_COGNITO_IDENTITY").
std::string EndpointVariable(const Service& service);

}  // namespace orvo::aws
