#include "internal/aws/shared_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "internal/error.h"

namespace orvo::aws {
namespace {

TEST(SharedConfig, ParsesProfilesAsTheVendorReadsThem) {
  struct Case {
    const char* name;
    const char* text;
    SharedFileKind kind;
    std::map<std::string, Profile> want;
  };
  const Case cases[] = {
      {"config sections",
       "[default]\nregion = eu-west-1\n[profile dev]\nRegion=us-east-1\n",
       SharedFileKind::kConfig,
       {{"default", {{"region", "eu-west-1"}}}, {"dev", {{"region", "us-east-1"}}}}},
      {"config skips other kinds of section",
       "[dev]\nregion=a\n[sso-session s]\nsso_region=b\n[services x]\ns3 = c\n",
       SharedFileKind::kConfig,
       {}},
      {"credentials sections are plain names",
       "[dev]\naws_access_key_id = AK\n[profile x]\na=b\n",
       SharedFileKind::kCredentials,
       {{"dev", {{"aws_access_key_id", "AK"}}}, {"profile x", {{"a", "b"}}}}},
      {"comments, blanks and no inline comments",
       "# c\n; c\n\n[default]\n  # indented comment\nkey = a#b ;c\n",
       SharedFileKind::kConfig,
       {{"default", {{"key", "a#b ;c"}}}}},
      {"values keep '=' and indented sub-settings are skipped",
       "[default]\ns3 =\n  region = nested\nsecret = a=b==\n",
       SharedFileKind::kConfig,
       {{"default", {{"s3", ""}, {"secret", "a=b=="}}}}},
      {"later values and repeated sections win",
       "[default]\na=1\n[default]\na=2\nb=3\n",
       SharedFileKind::kConfig,
       {{"default", {{"a", "2"}, {"b", "3"}}}}},
      {"keys before any section and lines without '=' are ignored",
       "a=1\n[default]\nnoequals\n",
       SharedFileKind::kConfig,
       {{"default", {}}}},
      {"windows line ends",
       "[profile w]\r\nregion = r\r\n",
       SharedFileKind::kConfig,
       {{"w", {{"region", "r"}}}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseSharedFile(c.text, c.kind), c.want) << c.name;
  }
}

class LoadProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("orvo-shared-config-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }
  std::filesystem::path dir_;
};

TEST_F(LoadProfileTest, CredentialsFileWinsOverConfigFile) {
  std::string config = Write("config", "[profile p]\nregion = r\naws_access_key_id = FROMCONFIG\n");
  std::string credentials = Write("credentials", "[p]\naws_access_key_id = FROMCREDS\n");
  auto profile = LoadProfile("p", config, credentials);
  ASSERT_TRUE(profile);
  EXPECT_EQ(*profile, (Profile{{"region", "r"}, {"aws_access_key_id", "FROMCREDS"}}));
  EXPECT_FALSE(LoadProfile("other", config, credentials));
}

TEST_F(LoadProfileTest, MissingFilesAreEmptyUnreadableOnesFail) {
  EXPECT_FALSE(LoadProfile("default", (dir_ / "none").string(), ""));
  // A directory opens but cannot be read.
  EXPECT_THROW(LoadProfile("default", dir_.string(), ""), Error);
}

}  // namespace
}  // namespace orvo::aws
