// The cloud configuration: region, credentials and endpoint overrides, loaded the way the vendor's
// own tools load them. A plain value: copy it to change the region for one client.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "internal/aws/credentials.h"
#include "internal/aws/environment.h"

namespace orvo::aws {

struct Config {
  std::string region;
  // Shared by copies; providers are immutable. Null: no credentials (unsigned calls only).
  std::shared_ptr<const CredentialsProvider> credentials;
  // Endpoint overrides by variable name: "AWS_ENDPOINT_URL" for every service, or a service's own
  // variable (EndpointVariable), which wins.
  std::map<std::string, std::string> endpoint_urls;
};

struct LoadOptions {
  // A profile chosen by the program; its credentials win over the environment's keys.
  std::optional<std::string> profile = std::nullopt;
  // Wins over every other source of the region.
  std::optional<std::string> region = std::nullopt;
  // Fixed credentials; the environment and the files are not asked for any.
  std::shared_ptr<const CredentialsProvider> credentials = nullptr;
};

// The default chain:
// - profile: the option, else AWS_PROFILE, else "default"; a profile named by the option or
//   AWS_PROFILE must exist in one of the files;
// - files: AWS_CONFIG_FILE (else ~/.aws/config) and AWS_SHARED_CREDENTIALS_FILE (else
//   ~/.aws/credentials);
// - region: the option, AWS_REGION, AWS_DEFAULT_REGION, the profile's "region";
// - credentials: the option; else with a program-chosen profile that profile's keys; else the
//   environment (AWS_ACCESS_KEY_ID, AWS_SECRET_ACCESS_KEY, AWS_SESSION_TOKEN), then the
//   profile's aws_access_key_id, aws_secret_access_key and aws_session_token. When nothing is
//   found, the provider fails on first use, so unsigned calls still work;
// - endpoints: AWS_ENDPOINT_URL and the AWS_ENDPOINT_URL_<SERVICE> of every known service.
// Throws orvo::Error for a missing named profile or an unreadable file.
Config LoadDefaultConfig(const LoadOptions& options = {}, const EnvLookup& env = ProcessEnv());

}  // namespace orvo::aws
