// self-update on a copy of a binary in a temporary directory, against testing/fakeaws.
#include "internal/command/self_update.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "internal/encoding/base64.h"
#include "internal/encoding/hex.h"
#include "internal/encoding/sha256.h"
#include "internal/error.h"
#include "testing/fakeaws/fakeaws.h"
#include "testing/matchers/error_text.h"
#include "testing/process/files.h"
#include "testing/process/run.h"

namespace orvo::command {
namespace {

using ::orvo::testing_support::ThrowsErrorText;

namespace fs = std::filesystem;
using nlohmann::json;

// The form the published checksum takes: Base64 of the SHA-256 digest.
std::string Checksum(const std::string& content) {
  return encoding::Base64Encode(encoding::Sha256(content));
}

// Two distinct system binaries stand as the old and new builds. The new one exits with status 1,
// which the test runs to tell them apart.
const std::string kOld = testing_support::ReadFile("/usr/bin/true");
const std::string kNew = testing_support::ReadFile("/usr/bin/false");

// error is a prefix of the expected message, or none for success. replaced says whether the
// executable ends up holding kNew. downloads counts the GetObject requests.
struct Case {
  const char* name;
  json object;  // the release object, null for none
  std::optional<std::string> error;
  std::string out;
  bool replaced;
  size_t downloads;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A null checksum stores a null checksum_sha256, as the missing_checksum case uses. With no
// checksum given the key is left out, and the new_version case shows that the object then
// publishes its content's own checksum.
json Object(const std::string& content, std::optional<json> checksum = std::nullopt) {
  json object = {{"content_base64", encoding::Base64Encode(content)}};
  if (checksum) object["checksum_sha256"] = *checksum;
  return object;
}

// The published value is Base64 of the digest of "other". It decodes and shows in hex next to the
// digest of the downloaded kNew.
std::string WrongChecksumError() {
  return "apply update: Updated file has wrong checksum. Expected: " +
         encoding::HexEncode(encoding::Sha256("other")) +
         ", got: " + encoding::HexEncode(encoding::Sha256(kNew));
}

class SelfUpdateTest : public ::testing::TestWithParam<Case> {
 protected:
  // Each case starts from a fresh copy of /usr/bin/true, mode 0755, in its own scratch directory.
  void SetUp() override {
    fs::copy_file("/usr/bin/true", executable_);
    fs::permissions(executable_, fs::perms(0755));
  }

  testing_support::ScratchDir dir_;
  fs::path executable_ = dir_ / "orvo";
};

TEST_P(SelfUpdateTest, ReplacesOnlyAVerifiedNewBuild) {
  const Case& c = GetParam();
  json objects = json::object();
  // A null case object leaves the store empty, which gives the NoSuchKey error.
  if (!c.object.is_null()) objects["orvo-releases-example/" + StorageKey()] = c.object;
  fakeaws::FakeAws fake(
      {{"keys", {{"ASIAUSER", {{"secret", "user-secret"}}}}}, {"objects", objects}});
  // The user's configuration names us-west-2. The region checks below show that requests use the
  // storage region and that the shared value stays as it was.
  auto shared = std::make_shared<const aws::Config>(
      aws::Config{"us-west-2",
                  aws::StaticCredentialsProvider({"ASIAUSER", "user-secret", ""}),
                  {{"AWS_ENDPOINT_URL", fake.url()}}});
  SelfUpdateOptions options{[this] { return std::optional(executable_); },
                            [&](std::ostream&) { return shared; }};

  std::ostringstream out, err;
  try {
    SelfUpdate(Config(), out, err, options);
    EXPECT_FALSE(c.error) << "no error, expected " << *c.error;
  } catch (const Error& e) {
    ASSERT_TRUE(c.error) << e.what();
    // Only a prefix is compared, because the NoSuchKey message continues past it. No message may
    // hold the user's secret.
    EXPECT_EQ(std::string(e.what()).substr(0, c.error->size()), *c.error);
    EXPECT_EQ(std::string(e.what()).find("user-secret"), std::string::npos);
  }
  EXPECT_EQ(out.str(), c.out);
  EXPECT_EQ(testing_support::ReadFile(executable_), c.replaced ? kNew : kOld);
  // Mode 0755 holds whether or not the file was replaced.
  EXPECT_EQ(fs::status(executable_).permissions() & fs::perms::all, fs::perms(0755));
  // No temporary file stays behind, and a backup exists exactly when a swap happened.
  EXPECT_FALSE(fs::exists(dir_ / ".orvo.new"));
  EXPECT_EQ(fs::exists(dir_ / ".orvo.old"), c.replaced);
  if (c.replaced) {
    EXPECT_EQ(testing_support::ReadFile(dir_ / ".orvo.old"), kOld);
    EXPECT_EQ(testing_support::RunProgram({executable_}).status, 1);  // it is now /usr/bin/false
  }
  EXPECT_EQ(fake.Requests("GetObject").size(), c.downloads);
  for (const json& request : fake.Requests()) EXPECT_EQ(request["region"], "eu-central-1");
  EXPECT_EQ(shared->region, "us-west-2");  // the shared configuration is not changed
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelfUpdateTest,
    ::testing::Values(
        Case{"up_to_date", Object(kOld), {}, "Already up to date\n", false, 0},
        Case{"new_version",
             Object(kNew),
             {},
             "Update available, downloading latest version\nUpdate installed successfully\n",
             true,
             1},
        Case{"wrong_checksum", Object(kNew, Checksum("other")), WrongChecksumError(),
             "Update available, downloading latest version\n", false, 1},
        // The published text reaches the terminal: its control bytes are quoted.
        Case{"checksum_not_base64", Object(kNew, "\x1b]0;owned\a!"),
             "apply update: Updated file has wrong checksum. Expected: (not valid Base64: "
             "\"\\x1b]0;owned\\a!\"), got: " +
                 encoding::HexEncode(encoding::Sha256(kNew)),
             "Update available, downloading latest version\n", false, 1},
        Case{"missing_checksum", Object(kNew, nullptr),
             "missing checksum of latest version. aborted", "", false, 0},
        Case{"no_release", nullptr, "s3 getobjattr: S3 GetObjectAttributes: NoSuchKey: ", "", false,
             0}),
    [](const auto& info) { return std::string(info.param.name); });

// A symlink planted at the temporary name must not be written through. Afterwards the victim keeps
// its text and the link itself is gone.
TEST(SelfUpdate, NeverFollowsAPlantedNewFile) {
  testing_support::ScratchDir dir;
  fs::path executable = dir / "orvo";
  fs::copy_file("/usr/bin/true", executable);
  testing_support::WriteFile(dir / "victim", "keep me");
  fs::create_symlink(dir / "victim", dir / ".orvo.new");
  fakeaws::FakeAws fake({{"keys", {{"ASIAUSER", {{"secret", "user-secret"}}}}},
                         {"objects", {{"orvo-releases-example/" + StorageKey(), Object(kNew)}}}});
  auto shared = std::make_shared<const aws::Config>(
      aws::Config{"",
                  aws::StaticCredentialsProvider({"ASIAUSER", "user-secret", ""}),
                  {{"AWS_ENDPOINT_URL", fake.url()}}});
  std::ostringstream out, err;
  SelfUpdate(Config(), out, err,
             {[&] { return std::optional(executable); }, [&](std::ostream&) { return shared; }});
  EXPECT_EQ(testing_support::ReadFile(executable), kNew);
  EXPECT_EQ(testing_support::ReadFile(dir / "victim"), "keep me");
  // symlink_status checks the name itself, so a link left behind pointing at the victim would
  // still count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / ".orvo.new")));
}

// A throwing configuration callback surfaces with the "retrieving aws config" prefix. The path
// callback returns nothing, which only yields an empty current checksum before that failure.
TEST(SelfUpdate, ConfigurationFailureIsWrapped) {
  std::ostringstream out, err;
  EXPECT_THAT(
      [&] {
        SelfUpdate(Config(), out, err,
                   {[] { return std::optional<fs::path>(); },
                    [](std::ostream&) -> std::shared_ptr<const aws::Config> {
                      throw Error("new oauth: read config: broken");
                    }});
      },
      ThrowsErrorText("retrieving aws config: new oauth: read config: broken"));
}

}  // namespace
}  // namespace orvo::command
