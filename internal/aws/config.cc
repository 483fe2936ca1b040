/*
 * Builds a Config from explicit options, an environment lookup and the shared config and
 * credentials files. LoadDefaultConfig first settles the profile name and loads that profile from
 * both files. It then resolves the region, the credentials provider and the endpoint overrides in
 * turn, each from a fixed order of sources. Every environment read goes through Get, so an empty
 * variable counts the same as an unset one.
 */
#include "internal/aws/config.h"

#include "internal/aws/service.h"
#include "internal/aws/shared_config.h"
#include "internal/error.h"

namespace orvo::aws {
namespace {

// The lookup with empty values counted as unset, whatever the seam does.
std::optional<std::string> Get(const EnvLookup& env, const std::string& name) {
  // The lookup may hand back an empty string for a set but empty variable; collapsing it to
  // nullopt keeps every caller's "if (value)" test meaning there is a usable value.
  auto value = env(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

// Example: with AWS_CONFIG_FILE unset and HOME=/h, the result is "/h/.aws/config"; with neither
// set, the result is an empty path.
std::string FilePath(const EnvLookup& env, const char* variable, const char* home_relative) {
  if (auto path = Get(env, variable)) return *path;
  if (auto home = Get(env, "HOME")) return *home + "/" + home_relative;
  return {};
}

std::optional<std::string> Setting(const std::optional<Profile>& profile, const char* key) {
  if (!profile) return std::nullopt;
  auto it = profile->find(key);
  // A key that is present with an empty value counts as unset, matching the rule for empty
  // environment variables.
  if (it == profile->end() || it->second.empty()) return std::nullopt;
  return it->second;
}

std::optional<Credentials> EnvCredentials(const EnvLookup& env) {
  auto id = Get(env, "AWS_ACCESS_KEY_ID");
  auto secret = Get(env, "AWS_SECRET_ACCESS_KEY");
  // Both halves are required; a lone key identifier falls through to the profile rather than
  // producing half-filled credentials.
  if (!id || !secret) return std::nullopt;
  return Credentials{*id, *secret, Get(env, "AWS_SESSION_TOKEN").value_or("")};
}

std::optional<Credentials> ProfileCredentials(const std::optional<Profile>& profile) {
  auto id = Setting(profile, "aws_access_key_id");
  auto secret = Setting(profile, "aws_secret_access_key");
  if (!id || !secret) return std::nullopt;
  return Credentials{*id, *secret, Setting(profile, "aws_session_token").value_or("")};
}

std::shared_ptr<const CredentialsProvider> ResolveCredentials(
    const LoadOptions& options, const EnvLookup& env, const std::string& profile_name,
    const std::optional<Profile>& profile) {
  if (options.credentials) return options.credentials;
  std::optional<Credentials> found;
  // A program-chosen profile skips the environment keys entirely, whereas AWS_PROFILE only picks
  // the profile and still lets the environment keys win.
  if (options.profile) {
    found = ProfileCredentials(profile);
  } else {
    found = EnvCredentials(env);
    if (!found) found = ProfileCredentials(profile);
  }
  if (found) return StaticCredentialsProvider(std::move(*found));
  // A provider that fails on Retrieve is returned instead of throwing here, so a Config without
  // credentials can still make unsigned calls.
  return MissingCredentialsProvider(
      "no cloud credentials found in the environment or in profile \"" + profile_name + "\"");
}

}  // namespace

Config LoadDefaultConfig(const LoadOptions& options, const EnvLookup& env) {
  std::optional<std::string> chosen = options.profile;
  if (!chosen) chosen = Get(env, "AWS_PROFILE");
  std::string profile_name = chosen.value_or("default");
  std::optional<Profile> profile =
      LoadProfile(profile_name, FilePath(env, "AWS_CONFIG_FILE", ".aws/config"),
                  FilePath(env, "AWS_SHARED_CREDENTIALS_FILE", ".aws/credentials"));
  // Only a profile named by the option or by AWS_PROFILE must exist. A missing "default" profile
  // leaves profile empty, and the remaining sources decide.
  if (chosen && !profile) {
    throw Error("failed to get shared config profile, " + profile_name);
  }

  Config config;
  std::optional<std::string> region = options.region;
  if (!region) region = Get(env, "AWS_REGION");
  if (!region) region = Get(env, "AWS_DEFAULT_REGION");
  if (!region) region = Setting(profile, "region");
  config.region = region.value_or("");
  config.credentials = ResolveCredentials(options, env, profile_name, profile);
  // The global override is stored under its own variable name, and each known service's variable
  // is copied next to it. This lets endpoint resolution prefer the service's entry.
  const std::string global(kGlobalEndpointVariable);
  if (auto url = Get(env, global)) config.endpoint_urls[global] = *url;
  for (const Service& service : KnownServices()) {
    std::string variable = EndpointVariable(service);
    if (auto url = Get(env, variable)) config.endpoint_urls[variable] = *url;
  }
  return config;
}

}  // namespace orvo::aws
