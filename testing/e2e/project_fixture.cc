#include "testing/e2e/project_fixture.h"

namespace orvo::command::projectcmd {

namespace fs = std::filesystem;
using testing_support::Env;

ProjectTest::ProjectTest()
    : repo_(fs::canonical(tree_.path()) / "repo"), project_(repo_ / "services") {
  fs::create_directories(repo_ / ".git");
  fs::create_directories(project_ / "sub");
  // Every profile the tests name reaches the fake cloud with the same key.
  std::string config, credentials;
  for (auto [profile, region] : {std::pair{"global_resources", "eu-central-1"},
                                 {"api-staging", "eu-central-1"},
                                 {"api-production", "eu-central-1"},
                                 {"fn-staging", "eu-central-1"},
                                 {"op1", "eu-west-1"},
                                 {"op2", "us-west-2"}}) {
    config += std::string("[profile ") + profile + "]\nregion = " + region + "\n";
    credentials += std::string("[") + profile + "]\naws_access_key_id = " + kAccessKey +
                   "\naws_secret_access_key = " + kSecretKey + "\n";
  }
  testing_support::WriteFile(home() / ".aws" / "config", config);
  testing_support::WriteFile(home() / ".aws" / "credentials", credentials);
  StartCloud(nlohmann::json::object());
  RunIn(project_ / "sub");
}

fakeaws::FakeAws& ProjectTest::StartCloud(nlohmann::json data) {
  // Whatever `data` holds, the cloud always accepts the key the profiles use; an entry for
  // kAccessKey in `data` is replaced.
  data["keys"][kAccessKey] = {{"secret", kSecretKey}};
  // The old cloud is ended before the new one is made, so two never run at once.
  cloud_.reset();
  cloud_ = std::make_unique<fakeaws::FakeAws>(data);
  return *cloud_;
}

void ProjectTest::WriteProjectFile(const std::string& yaml) const {
  testing_support::WriteFile(project_ / ".orvo.yaml", yaml);
}

void ProjectTest::WriteFile(const std::string& relative, const std::string& content) const {
  testing_support::WriteFile(project_ / relative, content);
}

Env ProjectTest::Settings() {
  // cloud_ is set from the constructor on, so url() always has a running cloud behind it.
  return {{"HOME", home().path().string()},
          {"PATH", standins_.bin() + ":/usr/bin:/bin"},
          {"AWS_ENDPOINT_URL", cloud_->url()}};
}

}  // namespace orvo::command::projectcmd
