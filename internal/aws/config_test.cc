/*
 * Tests the configuration chain against a temporary home directory and an in-memory environment,
 * and tests the endpoint resolution that reads the resulting Config. LookupIn turns a map into the
 * EnvLookup seam, so no test reads the real process environment. The fixture writes config and
 * credentials files under a per-process directory before each test and removes it afterwards.
 * Table-driven tests then compare the region and the retrieved credentials, or the resolved
 * endpoint fields, one case at a time, with the case name printed on each failure.
 */
#include "internal/aws/config.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "internal/aws/endpoint.h"
#include "internal/error.h"
#include "testing/matchers/error_text.h"

namespace orvo::aws {
namespace {

using ::orvo::testing_support::ThrowsErrorText;

using Env = std::map<std::string, std::string>;

// The map is moved into the closure so the lookup outlives the caller's Env. A missing name yields
// nullopt, while a present empty value is returned as is, which exercises the empty-means-unset
// rule of LoadDefaultConfig.
EnvLookup LookupIn(Env env) {
  return [env = std::move(env)](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

class LoadDefaultConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the directory name keeps test binaries that run at the same time from
    // sharing files.
    home_ =
        std::filesystem::temp_directory_path() / ("orvo-aws-home-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_ / ".aws");
    // The profiles are chosen to cover the chain: default and dev carry regions, keys has its key
    // pair split across the two files, and sso has no keys at all.
    Write(".aws/config",
          "[default]\nregion = eu-west-1\n"
          "[profile dev]\nregion = us-east-2\n"
          "[profile keys]\naws_access_key_id = AKCONFIG\naws_secret_access_key = config-secret\n"
          "[profile sso]\nsso_session = s\n");
    // Section names here have no "profile " prefix, unlike the config file's. "keys" holds only a
    // key identifier, so its secret must come from the config file.
    Write(".aws/credentials",
          "[default]\naws_access_key_id = AKDEFAULT\naws_secret_access_key = default-secret\n"
          "[dev]\naws_access_key_id = AKDEV\naws_secret_access_key = dev-secret\n"
          "aws_session_token = dev-token\n"
          "[keys]\naws_access_key_id = AKCREDS\n");
  }
  void TearDown() override { std::filesystem::remove_all(home_); }
  void Write(const std::string& name, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before LoadDefaultConfig reads it.
    std::ofstream(home_ / name) << text;
  }
  std::filesystem::path home_;
};

struct Case {
  const char* name;
  Env env;
  LoadOptions options;
  std::string region;
  // An empty access_key_id marks a case where the chain is expected to find nothing.
  Credentials credentials;  // empty id: Retrieve must fail
};

TEST_F(LoadDefaultConfigTest, ChainOfRegionAndCredentials) {
  // Each case gives the environment (HOME is added in the loop), the options, the expected region
  // and the expected credentials. Example: "half the environment keys" sets only
  // AWS_ACCESS_KEY_ID, so EnvCredentials returns nothing and the default profile's AKDEFAULT is
  // used. "keys" takes AKCREDS from the credentials file and config-secret from the config file,
  // and its region is empty because that profile sets none.
  const Case cases[] = {
      {"default profile from the home directory",
       {},
       {},
       "eu-west-1",
       {"AKDEFAULT", "default-secret", ""}},
      {"environment keys beat the profile",
       {{"AWS_ACCESS_KEY_ID", "AKENV"},
        {"AWS_SECRET_ACCESS_KEY", "env-secret"},
        {"AWS_SESSION_TOKEN", "env-token"}},
       {},
       "eu-west-1",
       {"AKENV", "env-secret", "env-token"}},
      {"half the environment keys count as none",
       {{"AWS_ACCESS_KEY_ID", "AKENV"}},
       {},
       "eu-west-1",
       {"AKDEFAULT", "default-secret", ""}},
      {"empty variables count as unset",
       {{"AWS_ACCESS_KEY_ID", ""},
        {"AWS_SECRET_ACCESS_KEY", ""},
        {"AWS_REGION", ""},
        {"AWS_PROFILE", ""}},
       {},
       "eu-west-1",
       {"AKDEFAULT", "default-secret", ""}},
      {"AWS_PROFILE picks the profile, environment keys still win",
       {{"AWS_PROFILE", "dev"}, {"AWS_ACCESS_KEY_ID", "AKENV"}, {"AWS_SECRET_ACCESS_KEY", "s"}},
       {},
       "us-east-2",
       {"AKENV", "s", ""}},
      {"AWS_PROFILE with the profile's keys",
       {{"AWS_PROFILE", "dev"}},
       {},
       "us-east-2",
       {"AKDEV", "dev-secret", "dev-token"}},
      {"a profile chosen by the program beats environment keys",
       {{"AWS_ACCESS_KEY_ID", "AKENV"}, {"AWS_SECRET_ACCESS_KEY", "s"}, {"AWS_PROFILE", "x"}},
       {.profile = "dev"},
       "us-east-2",
       {"AKDEV", "dev-secret", "dev-token"}},
      {"AWS_REGION beats AWS_DEFAULT_REGION and the profile",
       {{"AWS_REGION", "ap-south-1"}, {"AWS_DEFAULT_REGION", "sa-east-1"}},
       {},
       "ap-south-1",
       {"AKDEFAULT", "default-secret", ""}},
      {"AWS_DEFAULT_REGION beats the profile",
       {{"AWS_DEFAULT_REGION", "sa-east-1"}},
       {},
       "sa-east-1",
       {"AKDEFAULT", "default-secret", ""}},
      {"the region option beats everything",
       {{"AWS_REGION", "ap-south-1"}},
       {.region = "eu-central-1"},
       "eu-central-1",
       {"AKDEFAULT", "default-secret", ""}},
      {"fixed credentials are not looked up",
       {{"AWS_ACCESS_KEY_ID", "AKENV"}, {"AWS_SECRET_ACCESS_KEY", "s"}},
       {.credentials = StaticCredentialsProvider({"AKFIXED", "fixed", "tok"})},
       "eu-west-1",
       {"AKFIXED", "fixed", "tok"}},
      {"key from the credentials file, secret from the config file",
       {{"AWS_PROFILE", "keys"}},
       {},
       "",
       {"AKCREDS", "config-secret", ""}},
      {"a profile without keys has none", {{"AWS_PROFILE", "sso"}}, {}, "", {}},
  };
  for (const Case& c : cases) {
    Env env = c.env;
    // HOME is set in every case so the files always come from the fixture directory, never from
    // the user's.
    env["HOME"] = home_.string();
    Config config = LoadDefaultConfig(c.options, LookupIn(env));
    EXPECT_EQ(config.region, c.region) << c.name;
    // A provider exists even when nothing was found; the failure only shows on Retrieve.
    ASSERT_TRUE(config.credentials) << c.name;
    if (c.credentials.access_key_id.empty()) {
      // This case ends up with the missing-credentials provider, so Retrieve throws; continue then
      // skips the field comparisons.
      EXPECT_THROW(config.credentials->Retrieve(), Error) << c.name;
      continue;
    }
    Credentials got = config.credentials->Retrieve();
    EXPECT_EQ(got.access_key_id, c.credentials.access_key_id) << c.name;
    EXPECT_EQ(got.secret_access_key, c.credentials.secret_access_key) << c.name;
    EXPECT_EQ(got.session_token, c.credentials.session_token) << c.name;
  }
}

TEST_F(LoadDefaultConfigTest, FileVariablesReplaceTheHomeFiles) {
  // Profile "o" exists in neither home file, so finding its region and key proves the two
  // variables replaced the home paths.
  Write("other-config", "[profile o]\nregion = me-south-1\n");
  Write("other-credentials", "[o]\naws_access_key_id = AKO\naws_secret_access_key = o\n");
  Config config = LoadDefaultConfig(
      {}, LookupIn({{"HOME", home_.string()},
                    {"AWS_PROFILE", "o"},
                    {"AWS_CONFIG_FILE", (home_ / "other-config").string()},
                    {"AWS_SHARED_CREDENTIALS_FILE", (home_ / "other-credentials").string()}}));
  EXPECT_EQ(config.region, "me-south-1");
  EXPECT_EQ(config.credentials->Retrieve().access_key_id, "AKO");
}

TEST_F(LoadDefaultConfigTest, NamedProfileMustExist) {
  // Naming an absent profile through AWS_PROFILE and through the option must fail with the same
  // text.
  for (const auto& [env, options] : std::vector<std::pair<Env, LoadOptions>>{
           {{{"AWS_PROFILE", "nope"}}, {}}, {{}, {.profile = "nope"}}}) {
    Env with_home = env;
    with_home["HOME"] = home_.string();
    EXPECT_THAT([&] { LoadDefaultConfig(options, LookupIn(with_home)); },
                ThrowsErrorText("failed to get shared config profile, nope"));
  }
  // The default profile may be missing.
  Config config = LoadDefaultConfig({}, LookupIn({{"HOME", (home_ / "none").string()}}));
  EXPECT_EQ(config.region, "");
  EXPECT_THROW(config.credentials->Retrieve(), Error);
}

TEST_F(LoadDefaultConfigTest, CopiesAreIndependent) {
  Config shared = LoadDefaultConfig({}, LookupIn({{"HOME", home_.string()}}));
  // The copy shares the provider pointer but has its own region string. The original keeps
  // eu-west-1, and the copy still retrieves the same keys.
  Config copy = shared;
  copy.region = "eu-central-1";
  EXPECT_EQ(shared.region, "eu-west-1");
  EXPECT_EQ(copy.credentials->Retrieve().access_key_id, "AKDEFAULT");
}

TEST(Endpoints, OverridesAndDefaults) {
  struct EndpointCase {
    const char* name;
    Env env;
    const Service* service;
    std::string region;
    Endpoint want;
  };
  const EndpointCase cases[] = {
      {"vendor host",
       {},
       &kSsm,
       "eu-central-1",
       {"https", "ssm.eu-central-1.amazonaws.com", "", false}},
      {"vendor host of ECR",
       {},
       &kEcr,
       "us-east-1",
       {"https", "api.ecr.us-east-1.amazonaws.com", "", false}},
      {"china partition",
       {},
       &kS3,
       "cn-north-1",
       {"https", "s3.cn-north-1.amazonaws.com.cn", "", false}},
      {"global override",
       {{"AWS_ENDPOINT_URL", "http://127.0.0.1:4566"}},
       &kSts,
       "eu-central-1",
       {"http", "127.0.0.1:4566", "", true}},
      {"service override wins",
       {{"AWS_ENDPOINT_URL", "http://127.0.0.1:1"},
        {"AWS_ENDPOINT_URL_COGNITO_IDENTITY", "http://localhost:2/base/"}},
       &kCognitoIdentity,
       "eu-central-1",
       {"http", "localhost:2", "/base", true}},
      {"another service's override does not apply",
       {{"AWS_ENDPOINT_URL_SSM", "http://127.0.0.1:1"}},
       &kSecretsManager,
       "eu-central-1",
       {"https", "secretsmanager.eu-central-1.amazonaws.com", "", false}},
      {"secrets manager variable",
       {{"AWS_ENDPOINT_URL_SECRETS_MANAGER", "https://[::1]:8443"}},
       &kSecretsManager,
       "eu-central-1",
       {"https", "[::1]:8443", "", true}},
      {"default port dropped",
       {{"AWS_ENDPOINT_URL_S3", "https://s3.local:443"}},
       &kS3,
       "r-1",
       {"https", "s3.local", "", true}},
  };
  for (const EndpointCase& c : cases) {
    // The region is passed as an option so that it wins over any other source in the chain.
    Config config = LoadDefaultConfig({.region = c.region}, LookupIn(c.env));
    Endpoint got = ResolveEndpoint(config, *c.service);
    EXPECT_EQ(got.scheme, c.want.scheme) << c.name;
    EXPECT_EQ(got.host, c.want.host) << c.name;
    EXPECT_EQ(got.base_path, c.want.base_path) << c.name;
    EXPECT_EQ(got.custom, c.want.custom) << c.name;
  }
}

TEST(Endpoints, RegionAndUrlErrors) {
  struct ErrorCase {
    std::string region;
    Env env;
    const char* error;
  };
  // Covers a missing region, both with and without an override set. Also covers a region that
  // would carry a path into the host, a scheme other than http or https, and an unparseable URL.
  const ErrorCase cases[] = {
      {"", {}, "an AWS region is required, but was not found"},
      {"",
       {{"AWS_ENDPOINT_URL", "http://127.0.0.1:1"}},
       "an AWS region is required, but was not found"},
      {"evil.example.com/x", {}, "invalid region \"evil.example.com/x\""},
      {"eu-central-1",
       {{"AWS_ENDPOINT_URL", "ftp://host"}},
       "invalid endpoint URL \"ftp://host\": scheme must be http or https"},
      {"eu-central-1",
       {{"AWS_ENDPOINT_URL", "http://[bad"}},
       "invalid endpoint URL \"http://[bad\""},
  };
  for (const ErrorCase& c : cases) {
    // The Config is built by hand rather than loaded, so the invalid region and URLs reach
    // ResolveEndpoint unchanged.
    Config config{c.region, nullptr, {}};
    for (const auto& [name, value] : c.env) config.endpoint_urls[name] = value;
    EXPECT_THAT([&] { ResolveEndpoint(config, kSts); }, ThrowsErrorText(c.error));
  }
}

TEST(Endpoints, VariableNames) {
  // A service whose name has several words joins them with an underscore in its variable name.
  EXPECT_EQ(EndpointVariable(kCognitoIdentity), "AWS_ENDPOINT_URL_COGNITO_IDENTITY");
  EXPECT_EQ(EndpointVariable(kSsm), "AWS_ENDPOINT_URL_SSM");
  EXPECT_EQ(EndpointVariable(kSts), "AWS_ENDPOINT_URL_STS");
  EXPECT_EQ(EndpointVariable(kS3), "AWS_ENDPOINT_URL_S3");
  EXPECT_EQ(EndpointVariable(kSecretsManager), "AWS_ENDPOINT_URL_SECRETS_MANAGER");
}

}  // namespace
}  // namespace orvo::aws
