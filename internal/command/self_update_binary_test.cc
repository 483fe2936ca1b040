// `orvo self-update` run by a copy of the real binary: the stored ID token is judged against a
// key set served over HTTPS, exchanged at the fake identity pool, and the release read from the
// fake object store.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "internal/command/self_update.h"
#include "internal/encoding/base64.h"
#include "internal/encoding/hex.h"
#include "internal/encoding/sha256.h"
#include "testing/e2e/orvo_test.h"
#include "testing/fakeaws/fakeaws.h"
#include "testing/keyset/test_key_set.h"

namespace orvo::command {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class SelfUpdateBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(executable_.parent_path());
    fs::create_hard_link(ORVO_BINARY, executable_);
    testing_support::WriteFile(dir_ / "ca.pem", key_set_.Options().https.ca_pem);
  }
  std::string IdToken(const std::string& kid) const {
    auto expiry = std::chrono::system_clock::now() + std::chrono::hours(1);
    return key_set_.Sign(
        {{"alg", "RS256"}, {"kid", kid}},
        {{"sub", "operator"}, {"exp", std::chrono::system_clock::to_time_t(expiry)}});
  }

  // Runs the copy with the token state file holding `id_token` and `release` as the fake's
  // release object.
  testing_support::Result Run(const std::string& id_token, const json& release,
                              std::unique_ptr<fakeaws::FakeAws>& fake) {
    testing_support::WriteFile(dir_ / "state/orvo/auth_v2.yml",
                               "access_token: \"\"\nexpiry: 0\nid_token: \"" + id_token +
                                   "\"\nopen_browser: false\nrefresh_token: \"\"\n");
    std::string issuer = key_set_.issuer();
    fake = std::make_unique<fakeaws::FakeAws>(
        json{{"identity",
              {{"identity_id", "eu-central-1:1111"},
               {"pool_id", "eu-central-1:pool"},
               {"logins", {{issuer, id_token}}}}},
             {"objects", {{"orvo-releases-example/" + StorageKey(), release}}}});
    testing_support::RunOptions run;
    run.env = {{"HOME", dir_.path().string()},
               {"XDG_STATE_HOME", (dir_ / "state").string()},
               {"SSL_CERT_FILE", (dir_ / "ca.pem").string()},
               {"ORVO_USER-POOL-HOST", issuer.substr(0, issuer.find('/'))},
               {"ORVO_USER-POOL-ID", "pool"},
               {"ORVO_IDENTITY-POOL-ID", "eu-central-1:pool"},
               {"AWS_ENDPOINT_URL", fake->url()},
               {"AWS_CONFIG_FILE", (dir_ / "aws-config").string()},
               {"AWS_SHARED_CREDENTIALS_FILE", (dir_ / "aws-credentials").string()}};
    return testing_support::RunProgram({executable_, "self-update", "-v"}, run);
  }

  testing_support::TestKeySet key_set_;
  // Beside the build, so the copy can be a hard link: the swap renames a new file over the
  // link's name and never writes into the build's own file.
  testing_support::ScratchDir dir_{fs::path(ORVO_BINARY).parent_path()};
  fs::path executable_ = dir_ / "bin/orvo";
};

TEST_F(SelfUpdateBinaryTest, SameBuildIsUpToDate) {
  std::unique_ptr<fakeaws::FakeAws> fake;
  std::string token = IdToken("key-1");
  // Only the published checksum is read, so the object need not hold the build itself.
  json release = {
      {"content", "unused"},
      {"checksum_sha256",
       encoding::Base64Encode(encoding::Sha256(testing_support::ReadFile(executable_)))}};
  testing_support::Result result = Run(token, release, fake);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Already up to date\n");
  EXPECT_EQ(key_set_.fetches(), 1);
  EXPECT_EQ(fake->Requests("GetObject").size(), 0u);
  // Debug records are on, and still no secret reaches them.
  EXPECT_NE(result.err.find("checksum comparison"), std::string::npos) << result.err;
  for (const char* secret : {"identity-secret", "identity-token"}) {
    EXPECT_EQ(result.err.find(secret), std::string::npos) << secret;
  }
  EXPECT_EQ(result.err.find(token), std::string::npos);
}

TEST_F(SelfUpdateBinaryTest, NewBuildReplacesTheCopy) {
  std::unique_ptr<fakeaws::FakeAws> fake;
  std::string new_build = testing_support::ReadFile("/usr/bin/false");
  testing_support::Result result =
      Run(IdToken("key-1"), {{"content_base64", encoding::Base64Encode(new_build)}}, fake);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "Update available, downloading latest version\nUpdate installed successfully\n");
  EXPECT_EQ(testing_support::ReadFile(executable_), new_build);
  EXPECT_TRUE(fs::equivalent(executable_.parent_path() / ".orvo.old", ORVO_BINARY));
  auto get = fake->Requests("GetObject");
  ASSERT_EQ(get.size(), 1u);
  EXPECT_EQ(get[0]["access_key"], "ASIAIDENTITY");
}

TEST_F(SelfUpdateBinaryTest, TokenOfAnUnknownKeyFailsWithoutSigningIn) {
  std::unique_ptr<fakeaws::FakeAws> fake;
  testing_support::Result result = Run(IdToken("key-9"), {{"content", "new"}}, fake);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.ends_with(
      "Error: retrieving aws config: get id token: id token validation: parsing token: "
      "unable to find key ID: key-9\n"))
      << result.err;
  EXPECT_EQ(fake->Requests().size(), 0u);
  EXPECT_TRUE(fs::equivalent(executable_, ORVO_BINARY));
}

// A stored token is printable whatever its header holds; nested far past the bound, it is
// refused, where copying it would have overflowed the stack in every later run.
TEST_F(SelfUpdateBinaryTest, ATokenHeaderNestedFarPastTheBoundFailsWithoutASignal) {
  std::unique_ptr<fakeaws::FakeAws> fake;
  const std::string alg = std::string(100000, '[') + std::string(100000, ']');
  const std::string token = encoding::Base64UrlEncode(R"({"kid":"key-1","alg":)" + alg + "}") +
                            "." + encoding::Base64UrlEncode(R"({"sub":"operator"})") + ".c2ln";
  testing_support::Result result = Run(token, {{"content", "new"}}, fake);
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_TRUE(result.err.ends_with(
      "Error: retrieving aws config: get id token: id token validation: parsing token: "
      "token is malformed: could not JSON decode header\n"))
      << result.err.substr(0, 2000);
  EXPECT_EQ(fake->Requests().size(), 0u);
}

TEST(SelfUpdateCommand, TakesNoArguments) {
  testing_support::Result result = testing_support::RunOrvo({"self-update", "now"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error: unknown command \"now\" for \"orvo self-update\"\n");
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace orvo::command
